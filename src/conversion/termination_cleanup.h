#pragma once

#include <string_view>

namespace corvane::conversion {

// Hidden temporary files that a termination signal (INT, TERM, HUP, QUIT, PIPE) removes before the
// program ends, so a run ended that way leaves none behind. The handlers are installed with the first
// file. A signal the program already handles goes to its own handler as before (that program stops
// and cleans up by itself); a signal it ignores stays ignored. SIGKILL cannot be caught: nameless
// files are the answer to that one.
//
// Registers the file `name` in the folder open as `folderFd` (which must stay open until the file is
// released) and returns a ticket for releaseOnTermination, or -1 when every place is taken (more
// files at once than any run writes: the file is then simply not protected). POSIX only.
int removeOnTermination(int folderFd, std::string_view name);

// The file is gone or has its final name: a signal no longer removes it. Accepts -1.
void releaseOnTermination(int ticket);

}  // namespace corvane::conversion
