// The process's C heap (the C library's malloc): its settings, made first
// thing in the process, and the return of its free pages to the system.
//
// Left to itself the C library gives blocks of 128 KiB and more mappings of
// their own until such a block is freed; then it raises that limit to the
// freed block's size (up to 32 MiB) and lets the heap keep twice as much
// unused at its top. In the game the first decoded 2 MiB picture raises it
// so: from then on the blocks of a few hundred KiB that each board makes and
// frees (the sealed streams of the completion file, the GL driver's upload
// buffers) come from the heap and leave holes in it between blocks that
// live on, and the heap grows from board to board while what is in use does
// not. The software GL driver also takes about 7 MiB of 64 KiB blocks from
// the heap for every frame it draws and frees them after it: a heap that
// gives its free top back whenever more than 128 KiB are free there maps
// and faults those pages in again on every frame.
#pragma once

namespace platform::sys {

// Blocks of 128 KiB and more get mappings of their own whatever was freed
// before; the heap keeps up to 16 MiB unused at its top (a frame's blocks
// of the GL driver) before it gives the top back.
void configureHeap();

// Returns every whole free page of the heap to the kernel (for a moment
// with less to draw or after a large part of the process's objects went).
void releaseFreeHeap();

}  // namespace platform::sys
