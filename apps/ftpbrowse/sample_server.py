"""The sample FTP server of ftpbrowse: pyftpdlib on 127.0.0.1 and a port of the system's choice
(or --port PORT), serving ROOT to anonymous (read only) and, when FTPBROWSE_PASSWORD is set, to the user
"browse" with that password, who may write. The password is read from the environment so that
it never shows in the process list. With --make-tree, ROOT is first filled with the sample tree.
The port is written to PORT_FILE once the server listens."""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler

# The shared module is imported from the source tree, which gets no compiled copy of it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from ftpserve import serve_forever  # noqa: E402

WRITING_USER = "browse"
MANY_FILES = 10000

# One file of each glyph the boxes draw: texts, programs, pictures and the rest.
SAMPLE_FILES = {
    "README.txt": "The sample tree of ftpbrowse.\n",
    "index.htm": "<html><body>sample</body></html>\n",
    "notes.txt.gz": "",
    "install.cgi": "#!/bin/sh\n",
    "report.asp": "<% %>\n",
    "photo.jpg": "",
    "drawing.bmp": "",
    "archive.tar": "",
    "data.bin": "",
    "My Documents/Annual Report 2024.txt": "blanks in the names\n",
    "My Documents/budget 2025.xls": "",
    "pub/linux/kernel/ChangeLog.txt": "nested three levels\n",
    "pub/linux/README.txt": "",
    "pub/docs/manual.htm": "",
    "Übersicht/café.txt": "non-ASCII names\n",
    "Übersicht/日本語.txt": "",
    "Übersicht/Ελληνικά.jpg": "",
}
SAMPLE_DIRS = ["incoming", "pub/linux/kernel/v6", "many"]


def make_tree(root):
    for directory in SAMPLE_DIRS:
        os.makedirs(os.path.join(root, directory), exist_ok=True)
    for name, text in SAMPLE_FILES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    many = os.path.join(root, "many")
    for number in range(1, MANY_FILES + 1):
        open(os.path.join(many, "file%05d.txt" % number), "w").close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--make-tree", action="store_true")
    # A server started again on the port of one that went away, as a restarted server is.
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    if args.make_tree:
        make_tree(args.root)
    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)
    password = os.environ.pop("FTPBROWSE_PASSWORD", "")
    if password:
        authorizer.add_user(WRITING_USER, password, args.root, perm="elradfmwMT")

    class Handler(FTPHandler):
        pass

    serve_forever(Handler, authorizer, "127.0.0.1", args.port, args.port_file)


if __name__ == "__main__":
    main()
