"""What the project's pyftpdlib servers (the tests' and ftpbrowse's sample server) share: serving
with a handler and an authorizer, and telling the port the system chose through a file."""
import errno
import os
import time

from pyftpdlib.servers import FTPServer

# A server started again on the port it had may find it held for a moment: by its own earlier
# process on its way out, or by another program's connection that the system gave the same
# number while the port was free.
REBIND_SECONDS = 10


def serve_forever(handler, authorizer, address, port, port_file):
    """Serves on address:port (0: a port of the system's choice), written to port_file once the
    server listens."""
    handler.authorizer = authorizer
    server = listening_server(handler, address, port)
    chosen = server.socket.getsockname()[1]
    # Written whole, then renamed: the reader never sees half a number.
    partial = port_file + ".partial"
    with open(partial, "w") as out:
        out.write(str(chosen))
    os.rename(partial, port_file)
    server.serve_forever()


def listening_server(handler, address, port):
    deadline = time.monotonic() + REBIND_SECONDS
    while True:
        try:
            return FTPServer((address, port), handler)
        except OSError as error:
            if port == 0 or bind_errno(error) != errno.EADDRINUSE or time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def bind_errno(error):
    """pyftpdlib raises the failed bind's error wrapped in another, without a number of its own."""
    if error.errno is None and error.args and isinstance(error.args[0], OSError):
        return error.args[0].errno
    return error.errno
