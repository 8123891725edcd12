#pragma once
// HostLoop: how the window's frames are run where the game is hosted. On a desktop the program
// runs them itself, in a plain loop; in a browser the page's frame callback runs each one, after
// main() has handed the loop over and returned, so whatever a frame uses must live on the heap.
// app/HostLoop.cpp is the desktop's, app/HostLoopWeb.cpp the browser's.

#include <functional>
#include <string>

namespace crowdrace {

/// False with the reason when this host has no screen to open a window on.
bool HostHasDisplay(std::string& why);

/// True where the player leaves the game from inside it (Escape or the window's close button on a
/// desktop); a page stays open until its tab is closed.
bool HostLetsPlayerQuit();

/// Calls `frame` once per shown frame until it returns false, then `finish`, whose result is the
/// program's exit code. A desktop returns that code; a browser does not return at all (the page
/// runs the frames; the program exits with the code once `finish` has run).
int RunHostLoop(std::function<bool()> frame, std::function<int()> finish);

/// What the page (and its tests) may ask the running game for, as JSON text. Unused on a desktop.
struct PageHooks {
    /// The summary as --summary writes it (the page's crowdrace_summary()).
    std::function<std::string()> summary;
    /// An active object by name or path: where it is and, for a UI element, the screen pixels it
    /// covers (crowdrace_object(name)); "" when none is shown.
    std::function<std::string(const std::string&)> object;
};
void SetPageHooks(PageHooks hooks);

}  // namespace crowdrace
