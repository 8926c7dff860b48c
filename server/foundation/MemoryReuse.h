// How the order server's process keeps the memory it frees.
#pragma once

// Keeps freed memory in the process for the next request instead of handing it back to the system at once. Every
// handheld request allocates and frees blocks of tens to hundreds of kilobytes (POS replies, their XML documents,
// buffers); the C library's defaults give such memory back at each free and take it again at the next request,
// page by page, which costs more than the request's own work. Called once at start, before any thread runs.
void KeepFreedMemoryForReuse();
