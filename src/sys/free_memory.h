#pragma once

namespace halcyra {

// Gives the heap's free pages back to the system. The C library keeps freed memory for later
// use; after a large release (a long list emptied) the program would otherwise stay as big as
// it was at its fullest.
void ReturnFreedMemory();

}  // namespace halcyra
