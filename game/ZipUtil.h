#pragma once
// Archive helpers the game keeps for later use; none of them touches a file yet.

#include <memory>
#include <string>
#include <vector>

class ZipUtil {
public:
    static void Unzip(const std::string& zipFilePath, const std::string& location) {
        (void)zipFilePath, (void)location;
    }
    static void Zip(const std::string& zipFileName, const std::vector<std::string>& files) {
        (void)zipFileName, (void)files;
    }
    /// No list: nothing is archived.
    static std::shared_ptr<std::vector<std::string>> ZipDirectoryContents(const std::string& zipFileName,
                                                                          const std::string& directoryPath) {
        (void)zipFileName, (void)directoryPath;
        return nullptr;
    }
};
