"""A small Language Server Protocol client for the tests of usml: starts the
server, frames messages, reads responses and notifications with a time
limit."""
import json
import os
import select
import subprocess
import time


class Client:
    def __init__(self, server, env=None, cwd=None):
        self.p = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=env, cwd=cwd)
        self.buf = b""
        self.next_id = 0
        self.notes = []  # notifications not yet taken

    def send_raw(self, data):
        self.p.stdin.write(data)
        self.p.stdin.flush()

    def send(self, msg):
        body = json.dumps(msg).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def _read(self, timeout):
        end = time.time() + timeout
        while True:
            head = self.buf.find(b"\r\n\r\n")
            if head >= 0:
                length = None
                for line in self.buf[:head].split(b"\r\n"):
                    k, _, v = line.partition(b":")
                    if k.strip().lower() == b"content-length":
                        length = int(v.strip())
                assert length is not None, "response without Content-Length"
                if len(self.buf) >= head + 4 + length:
                    body = self.buf[head + 4:head + 4 + length]
                    self.buf = self.buf[head + 4 + length:]
                    return json.loads(body)
            left = end - time.time()
            if left <= 0:
                raise TimeoutError("no message from the server in time")
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 1 << 20)
                if not chunk:
                    raise EOFError("the server closed its output")
                self.buf += chunk

    def request(self, method, params=None, timeout=20):
        self.next_id += 1
        rid = self.next_id
        msg = {"jsonrpc": "2.0", "id": rid, "method": method}
        if params is not None:
            msg["params"] = params
        self.send(msg)
        return self.wait_response(rid, timeout)

    def wait_response(self, rid, timeout=20):
        while True:
            m = self._read(timeout)
            if "method" in m and "id" not in m:
                self.notes.append(m)
            elif m.get("id") == rid:
                return m
            else:
                raise AssertionError("unexpected message: %r" % (m,))

    def any_message(self, timeout=20):
        if self.notes:
            return self.notes.pop(0)
        return self._read(timeout)

    def notify(self, method, params=None):
        msg = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            msg["params"] = params
        self.send(msg)

    def diagnostics(self, timeout=20):
        """Every publishDiagnostics up to a request answered: uri -> list."""
        got = {}
        # a round trip makes sure every notification sent before has come
        self.next_id += 1
        rid = self.next_id
        self.send({"jsonrpc": "2.0", "id": rid, "method": "$/usml/ping"})
        while True:
            m = self.notes.pop(0) if self.notes else self._read(timeout)
            if m.get("method") == "textDocument/publishDiagnostics":
                got[m["params"]["uri"]] = m["params"]["diagnostics"]
            elif m.get("id") == rid:
                return got

    def close(self):
        try:
            self.p.stdin.close()
        except Exception:
            pass
        try:
            return self.p.wait(10)
        finally:
            if self.p.poll() is None:
                self.p.kill()
