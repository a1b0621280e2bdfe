#pragma once

namespace qm {

// Puts the library's three controls on the palette page "Quibel", each with its palette image.
void Register();

} // namespace qm
