// The application objects that live for the whole run of the handheld program: the session, the image cache and
// the log, made before the first window and freed after the message loop has ended.
#pragma once

// Creates the session (g_pSession), the image cache (g_pImageCache) and the log, switched off.
void CreateAppObjects();
// Waits for the registration and the bill exchange, deletes the session and the image cache and closes the log.
// The start window's threads have ended before (they end with it).
void DestroyAppObjects();
