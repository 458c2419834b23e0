// After a large structure is gone (a cleared tree of a million items), the allocator keeps its
// pages for reuse, scattered among live blocks, and the process's resident size creeps up over
// the first refreshes. Handing them back makes every refresh start from what is in use.
#pragma once

// Gives the pages of freed heap memory back to the system; a few milliseconds for a large heap.
void ReturnFreedMemory();
