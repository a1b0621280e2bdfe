"""What the project's pyftpdlib servers (the tests' and ftpbrowse's sample server) share: serving
with a handler and an authorizer, and telling the port the system chose through a file."""
import os

from pyftpdlib.servers import FTPServer


def serve_forever(handler, authorizer, address, port, port_file):
    """Serves on address:port (0: a port of the system's choice), written to port_file once the
    server listens."""
    handler.authorizer = authorizer
    server = FTPServer((address, port), handler)
    chosen = server.socket.getsockname()[1]
    # Written whole, then renamed: the reader never sees half a number.
    partial = port_file + ".partial"
    with open(partial, "w") as out:
        out.write(str(chosen))
    os.rename(partial, port_file)
    server.serve_forever()
