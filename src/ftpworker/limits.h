#pragma once

namespace qm {

// The levels a walk the worker starts itself may enter or leave (the login's walk to the login
// directory, a walk to the selected directory, the way back after a change of the tree).
inline constexpr int kWorkerWalkLevels = 40;

// How far below its start a tree operation goes (a removal, a recursive listing, a transfer of
// a directory): deeper than any tree met in practice, shallow enough for the stack (one frame
// per level), and deeper than that is a loop of links or a hostile server.
inline constexpr int kMaxTreeDepth = 100;

} // namespace qm
