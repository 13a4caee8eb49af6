# A test SMTP server on 127.0.0.1: plain, STARTTLS or implicit TLS, optional AUTH; every message it
# accepts is written to OUT as N.eml plus N.json (envelope, decoded headers, parts), and every RCPT TO
# it hears, taken or not, as a line of OUT/rcpt.log. "silent" accepts connections and never speaks.
# Prints "READY <port>" when it listens, and "STALLED" each time it starts holding a client without an
# answer (silent: a connection taken; --stall: a whole message received), so that a test can wait for
# that moment rather than for a time.
import argparse, asyncio, json, os, socket, ssl, sys, threading, time
from email import message_from_bytes, policy

ap = argparse.ArgumentParser()
ap.add_argument("--mode", default="plain")
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--auth")
ap.add_argument("--out", required=True)
ap.add_argument("--stall", action="store_true")
ap.add_argument("--quit-fails", action="store_true")
a = ap.parse_args()

def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p

if a.mode == "silent":
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(5)
    print("READY", s.getsockname()[1], flush=True)
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)
        print("STALLED", flush=True)

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

def describe(data, base):
    msg = message_from_bytes(data, policy=policy.default)
    parts = []
    os.makedirs(base + "_parts", exist_ok=True)
    for p in msg.walk():
        entry = {"type": p.get_content_type(), "cid": p.get("Content-ID", ""),
                 "filename": p.get_filename() or "", "disposition": p.get_content_disposition() or "",
                 "charset": p.get_content_charset() or "", "cte": p.get("Content-Transfer-Encoding", "")}
        if not p.is_multipart():
            body = p.get_content()
            if isinstance(body, str):
                entry["text"] = body
            else:
                entry["size"] = len(body)
                entry["saved"] = os.path.join(base + "_parts", str(len(parts)))
                with open(entry["saved"], "wb") as f:
                    f.write(body)
        parts.append(entry)
    return {"subject": str(msg["Subject"]), "from": str(msg["From"]), "to": str(msg["To"]),
            "cc": str(msg.get("Cc", "")), "date": str(msg.get("Date", "")),
            "message_id": str(msg.get("Message-ID", "")), "mailer": str(msg.get("X-Mailer", "")),
            "parts": parts}

class Handler:
    count = 0
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        with open(os.path.join(a.out, "rcpt.log"), "a") as f:
            f.write(address + "\n")
        if "reject" in address:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"
    async def handle_DATA(self, server, session, envelope):
        if a.stall:
            print("STALLED", flush=True)
            await asyncio.sleep(3600)
        Handler.count += 1
        base = os.path.join(a.out, str(Handler.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.content)
        info = describe(envelope.content, base)
        info["mail_from"] = envelope.mail_from
        info["rcpt_tos"] = envelope.rcpt_tos
        info["login"] = session.auth_data.login.decode() if session.auth_data and hasattr(session.auth_data, "login") else ""
        with open(base + ".json.tmp", "w") as f:
            json.dump(info, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 Message accepted"

    async def handle_QUIT(self, server, session, envelope):
        return "421 Closing with trouble" if a.quit_fails else "221 Bye"

def authenticator(server, session, envelope, mechanism, auth_data):
    user, pw = a.auth.split(":", 1)
    ok = auth_data.login.decode() == user and auth_data.password.decode() == pw
    return AuthResult(success=ok, handled=False, auth_data=auth_data)

kw = {}
context = None
if a.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
if a.mode == "starttls":
    kw["tls_context"] = context
    kw["require_starttls"] = True
elif a.mode == "tls":
    kw["ssl_context"] = context
if a.auth:
    kw["authenticator"] = authenticator
    # Implicit TLS is encrypted from the start, but aiosmtpd only counts STARTTLS as TLS.
    kw["auth_require_tls"] = a.mode == "starttls"
port = free_port()
c = Controller(Handler(), hostname="127.0.0.1", port=port, **kw)
c.start()
print("READY", port, flush=True)
while True:
    time.sleep(3600)
