"""A drag source for the X drag-and-drop protocol (XDND, version 5).

Drops one file on a window the way a file manager does when a user drags the
file there and lets go: it owns the XdndSelection, sends XdndEnter and
XdndPosition, waits for XdndStatus, sends XdndDrop, hands the file's URI over
as text/uri-list when the target asks for it, and waits for XdndFinished.
"""

import select
import time
import urllib.parse

from Xlib import X, Xatom
from Xlib import display as xdisplay
from Xlib.protocol import event

XDND_VERSION = 5
URI_LIST = "text/uri-list"


class DropFailed(Exception):
    pass


def file_uri(path):
    """The file's URI as text/uri-list carries it: file:// and the path's
    UTF-8 bytes, percent-encoded (spaces and Japanese names included)."""
    return "file://" + urllib.parse.quote(str(path), safe="/")


def pack_point(x, y):
    return (x << 16) | (y & 0xFFFF)


class FileDragSource:
    def __init__(self, display_name):
        self.display = xdisplay.Display(display_name)
        self.root = self.display.screen().root
        # An unmapped window of our own: it owns the selection and receives
        # the target's answers.
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.atoms = {
            name: self.display.intern_atom(name)
            for name in (
                "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition",
                "XdndStatus", "XdndDrop", "XdndFinished", "XdndLeave",
                "XdndActionCopy", "TARGETS", URI_LIST,
            )
        }
        self.uri_list = b""

    def close(self):
        self.display.close()

    def window_by_id(self, window_id):
        return self.display.create_resource_object("window", window_id)

    def protocol_version(self, target):
        """The XDND version both sides speak, or None when the window is no
        drop target (versions before 3 lack the fields used here)."""
        aware = target.get_full_property(self.atoms["XdndAware"], Xatom.ATOM)
        if aware is None or len(aware.value) == 0 or aware.value[0] < 3:
            return None
        return min(aware.value[0], XDND_VERSION)

    def drop_file(self, target_id, path, x, y, timeout=10.0):
        """Drags `path` onto the window `target_id` and drops it at the
        window's point (x, y). Returns once the target has finished the drop."""
        target = self.window_by_id(target_id)
        version = self.protocol_version(target)
        if version is None:
            raise DropFailed("the window does not accept drops (no XdndAware)")
        root_point = self.root.translate_coords(target, x, y)
        self.uri_list = (file_uri(path) + "\r\n").encode("ascii")
        deadline = time.monotonic() + timeout

        self.window.set_selection_owner(self.atoms["XdndSelection"], X.CurrentTime)
        self.send(target, "XdndEnter", [self.window.id, version << 24,
                                        self.atoms[URI_LIST], 0, 0])
        self.send(target, "XdndPosition", [self.window.id, 0,
                                           pack_point(root_point.x, root_point.y),
                                           X.CurrentTime, self.atoms["XdndActionCopy"]])
        status = self.wait_for_message("XdndStatus", deadline)
        if not status[1] & 1:
            self.send(target, "XdndLeave", [self.window.id, 0, 0, 0, 0])
            raise DropFailed("the window refused the drop (XdndStatus without accept)")
        self.send(target, "XdndDrop", [self.window.id, 0, X.CurrentTime, 0, 0])
        finished = self.wait_for_message("XdndFinished", deadline)
        if version >= 5 and not finished[1] & 1:
            raise DropFailed("the window did not take the drop (XdndFinished rejected)")

    def send(self, target, message, data):
        message_event = event.ClientMessage(
            window=target, client_type=self.atoms[message], data=(32, data))
        target.send_event(message_event, event_mask=0)
        self.display.flush()

    def wait_for_message(self, message, deadline):
        """Handles events until the client message `message` arrives; answers
        requests for the dragged data meanwhile, as the target may ask for it
        at any time."""
        while True:
            next_event = self.next_event(deadline)
            if next_event is None:
                raise DropFailed(f"no {message} from the window in time")
            if next_event.type == X.SelectionRequest:
                self.answer_selection_request(next_event)
            elif (next_event.type == X.ClientMessage
                  and next_event.client_type == self.atoms[message]):
                return next_event.data[1]

    def next_event(self, deadline):
        while self.display.pending_events() == 0:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display.fileno()], [], [], remaining)
        return self.display.next_event()

    def answer_selection_request(self, request):
        """Gives the dropped file's URI for text/uri-list, the list of
        offered types for TARGETS, and refuses anything else."""
        prop = request.property if request.property != X.NONE else request.target
        if request.target == self.atoms[URI_LIST]:
            request.requestor.change_property(prop, request.target, 8, self.uri_list)
        elif request.target == self.atoms["TARGETS"]:
            request.requestor.change_property(
                prop, Xatom.ATOM, 32, [self.atoms["TARGETS"], self.atoms[URI_LIST]])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(
            time=request.time, requestor=request.requestor,
            selection=request.selection, target=request.target, property=prop)
        request.requestor.send_event(notify)
        self.display.flush()
