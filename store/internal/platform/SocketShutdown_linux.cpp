/*
 * Implements the shutdown through the POSIX socket call, whose result is disregarded.
 */
#include "store/internal/platform/SocketShutdown.h"

#include <sys/socket.h>

void ShutDownSocket(int socket)
{
    ::shutdown(socket, SHUT_RDWR);
}
