#pragma once

// Shuts a connected socket down in both directions, so that a read blocked
// on it returns at once, as when the peer has closed it. The socket stays
// open: its owner still closes it.
void ShutDownSocket(int socket);
