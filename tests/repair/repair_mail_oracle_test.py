#!/usr/bin/env python3
"""Mail built by Python's email package, repaired by the filter.

Every text part must come back as the email package itself decodes it, in
each charset and transfer encoding, alone, beside an attachment, inside a
nested message, and in a mailbox that mixes them; an attachment stays byte
for byte, header lines stay as they stand, and an RFC 2231 file name comes
back as a quoted string. Usage: repair_mail_oracle_test.py KOTONAMI_CLI
"""
import email
import email.policy
import subprocess
import sys
from email.message import EmailMessage

CLI = sys.argv[1]

JAPANESE = "こんにちは、世界。\n日本語のメールです。長い行は途中で折り返されることがあります。\n"
LATIN = "Grüße aus Köln.\nÇa va? Señor, São Paulo.\n"

# The transfer encodings each charset can be sent in.
CASES = [
    ("iso-2022-jp", JAPANESE, ["7bit", "base64", "quoted-printable"]),
    ("shift_jis", JAPANESE, ["8bit", "base64", "quoted-printable"]),
    ("euc-jp", JAPANESE, ["8bit", "base64", "quoted-printable"]),
    ("utf-8", JAPANESE, ["8bit", "base64", "quoted-printable"]),
    ("iso-8859-1", LATIN, ["8bit", "base64", "quoted-printable"]),
]

ATTACHMENT = bytes(range(256)) * 4
FILE_NAME = "添付ファイルの名前はとても長くて一行には収まりません.bin"

failures = []


def Check(condition, name, what):
    if not condition:
        failures.append(f"{name}: {what}")


def Header(message, charset):
    message["From"] = "差出人 <from@example.com>"
    message["To"] = "to@example.com"
    message["Subject"] = f"件名 {charset}"


def Single(charset, text, cte):
    message = EmailMessage()
    Header(message, charset)
    message.set_content(text, charset=charset, cte=cte)
    return message


def WithAttachment(charset, text, cte):
    message = Single(charset, text, cte)
    message.add_attachment(ATTACHMENT, maintype="application", subtype="octet-stream",
                           filename=("iso-2022-jp", "", FILE_NAME))
    return message


def Nested(charset, text, cte):
    outer = EmailMessage()
    Header(outer, charset)
    outer.set_content("転送します。\n", charset="utf-8", cte="base64")
    outer.add_attachment(Single(charset, text, cte))
    return outer


def Repair(data):
    result = subprocess.run([CLI, "--repair"], input=data, stdout=subprocess.PIPE, check=True)
    return result.stdout.decode("utf-8", errors="replace")


def ExpectParts(data, out, name, start=0):
    """The parts of the message `data` in `out`, in order, from `start`;
    returns where the last one was found."""
    message = email.message_from_bytes(data, policy=email.policy.default)
    at = start
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_maintype() == "text":
            content = part.get_content()
            found = out.find(content, at)
            Check(found >= 0, name, f"{part.get_content_charset()} part not found: {content!r}")
            at = max(at, found)
        elif part.get_content_maintype() != "message":
            encoded = part.get_payload(decode=False)
            Check(encoded in out, name, "attachment changed")
            if part.get_filename():
                Check(f'filename="{part.get_filename()}"' in out, name,
                      f"file name not decoded: {part.get_filename()}")
    return at


def Messages():
    for charset, text, ctes in CASES:
        for cte in ctes:
            for shape in (Single, WithAttachment, Nested):
                name = f"{shape.__name__} {charset} {cte}"
                yield name, shape(charset, text, cte).as_bytes(policy=email.policy.SMTP.clone(linesep="\n"))


def main():
    messages = list(Messages())
    for name, data in messages:
        out = Repair(data)
        ExpectParts(data, out, name)
        Check("Subject: 件名" in out, name, "subject not decoded")
        for line in data.split(b"\n"):
            if line.startswith(b"Content-Transfer-Encoding") or line.startswith(b"--="):
                Check(line.decode() in out, name, f"header line changed: {line!r}")
    # A mailbox with "From " lines, and the same messages one after another.
    for separator, what in ((b"From sender@example.com Thu Dec 17 00:00:00 2026\n", "mbox"), (b"", "one after another")):
        box = b"".join(separator + data + b"\n" for _, data in messages)
        out = Repair(box)
        at = 0
        for name, data in messages:
            at = ExpectParts(data, out, f"{what}: {name}", at)
    for failure in failures:
        print(failure)
    print(f"{len(messages)} messages, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
