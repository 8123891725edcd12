# Writes files.js beside the page: the sizes of the game's files, for the page's progress bar
# (a download that the server compresses cannot tell its own size).
#   cmake -DDIR=<build/web> -P FileSizes.cmake
file(SIZE "${DIR}/crowdrace.wasm" wasm)
file(SIZE "${DIR}/crowdrace.data" data)
file(WRITE "${DIR}/files.js" "window.crowdraceFiles = { wasm: ${wasm}, data: ${data} };\n")
