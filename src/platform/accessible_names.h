#pragma once

// What a screen reader is told about the window's controls beyond what Qt tells it by itself.
namespace corvane::platform {

// A drop-down box that has a name of its own (setAccessibleName) is announced by that name, its
// chosen entry as its value. Qt on Linux names such a box by its chosen entry alone and leaves the
// name to a label beside it, which a box inside a frame does not have. Installs once per program,
// before the first box is made.
void NameDropDownsByTheirOwnNames();

}  // namespace corvane::platform
