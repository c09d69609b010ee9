#!/usr/bin/env python3
"""Writes the seed corpus for the state fuzzers into fuzz/corpus/.

Deterministic: the same files every run. Valid blocks as the plug-in writes
them, and near-misses of each check the reader makes. `--check` exits non-zero
when the committed seeds differ from what this script writes.
"""
import pathlib
import struct
import sys

MAGIC = 0x21324356
DECL = '<?xml version="1.0" encoding="UTF-8"?> '


def block(text, length=None, magic=MAGIC, tail=b"\0"):
    body = text.encode("utf-8") if isinstance(text, str) else text
    n = len(body) if length is None else length
    return struct.pack("<II", magic, n) + body + tail


def doc(root):
    return DECL + root


def params(children, tag="HarkmereParameters", attrs=""):
    return doc(f"<{tag}{attrs}>{children}</{tag}>")


def gain(value):
    return f'<PARAM id="gain" value="{value}"/>'


DEFAULT = params(gain("-12.0"))

SEEDS = {
    # What the plug-in itself saves.
    "valid-default": block(DEFAULT),
    "valid-0dB": block(params(gain("0.0"))),
    "valid-minus24dB": block(params(gain("-24.0"))),
    "valid-minus0.5dB": block(params(gain("-0.5"))),
    "valid-float-text": block(params(gain("-11.89999961853027"))),
    "valid-no-declaration": block("<HarkmereParameters>" + gain("-6.0") + "</HarkmereParameters>"),
    "valid-extra-content": block(params('<PARAM id="other" value="1"/>' + gain("-7.5") + "<Note text=\"x\"/>",
                                        attrs=' version="2"')),
    "valid-two-gain-children": block(params(gain("-20.0") + gain("-2.0"))),
    # Root tag near-misses.
    "tag-lower-case": block(params(gain("-1.0"), tag="harkmereparameters")),
    "tag-upper-case": block(params(gain("-1.0"), tag="HARKMEREPARAMETERS")),
    "tag-other": block(params(gain("-1.0"), tag="OtherParameters")),
    "tag-prefixed": block(params(gain("-1.0"), tag="x:HarkmereParameters")),
    # Length near-misses.
    "length-too-large": block(DEFAULT, length=len(DEFAULT) + 100),
    "length-too-large-no-zero": block(DEFAULT, length=len(DEFAULT) + 100, tail=b""),
    "length-top-bit": block(DEFAULT, length=0x80000000 | len(DEFAULT)),
    "length-zero": block(DEFAULT, length=0),
    "length-short": block(DEFAULT, length=len(DEFAULT) // 2),
    # Header near-misses.
    "magic-wrong": block(DEFAULT, magic=MAGIC ^ 1),
    "header-only": struct.pack("<II", MAGIC, 0),
    "eight-bytes": struct.pack("<II", MAGIC, 1),
    "empty": b"",
    "text-starts-with-zero": block(b"\0" + DEFAULT.encode()),
    # Value near-misses.
    "value-missing": block(params('<PARAM id="gain"/>')),
    "value-empty": block(params(gain(""))),
    "value-above-range": block(params(gain("10"))),
    "value-below-range": block(params(gain("-30"))),
    "value-huge": block(params(gain("1e400"))),
    "value-nan": block(params(gain("nan"))),
    "value-inf": block(params(gain("inf"))),
    "value-minus-inf": block(params(gain("-inf"))),
    "value-not-a-number": block(params(gain("loud"))),
    "no-gain-child": block(params('<PARAM id="volume" value="-1.0"/>')),
    "no-children": block(params("")),
    # Text near-misses.
    "not-well-formed": block(doc("<HarkmereParameters>" + gain("-2.0"))),
    "not-xml": block("gain=-2"),
    "invalid-utf8": block(params(gain("-2.0")).encode() + b"\xf0\x9f"),
    "utf8-lead-at-end": block(params(gain("-2.0")).encode() + b"\xc8", length=400, tail=b""),
    "utf8-lead-without-continuation": block(params(gain("-2.0")).encode().replace(b"-2.0", b"\xc8=")),
    "utf8-multibyte": block(params('<PARAM id="gain" value="-5.0" note="\u00e9\u20ac\U0001f3b5"/>')),
    # Markup that JUCE's parser cannot be trusted with, and comments and CDATA, which it can.
    "processing-instruction-in-root": block(params(gain("-2.0") + "<?x?>y")),
    "comment-in-root": block(params("<!-- note -->" + gain("-2.0"))),
    "dtd-entities": block(DECL + '<!DOCTYPE HarkmereParameters [<!ENTITY a "aa"> <!ENTITY b "&a;&a;">]>'
                          + '<HarkmereParameters><PARAM id="gain" value="-2.0" note="&b;"/></HarkmereParameters>'),
    "cdata": block(params("<![CDATA[<?x?>]]>" + gain("-2.0"))),
    "deep-nesting": block(params("<a>" * 300 + "</a>" * 300 + gain("-2.0"))),
    "nesting-within-bounds": block(params("<a>" * 250 + "</a>" * 250 + gain("-2.0"))),
    "duplicate-value": block(params('<PARAM id="gain" value="-7.0" value="-1.0"/>')),
    "base64-value": block(params('<PARAM id="gain" base64:value="AAAA"/>')),
    "base64-other-attributes": block(params(gain("-4.0") + '<Note base64:value="4.AAAAAA" base64:blob="x"/>')),
    # Comments and CDATA sections, closed and not.
    "comment-before-root": block(DECL + "<!-- saved --><HarkmereParameters>" + gain("-3.0") + "</HarkmereParameters>"),
    "comment-unterminated": block(params("<!-- " + gain("-2.0"))),
    "cdata-unterminated": block(params("<![CDATA[ " + gain("-2.0"))),
    "comment-in-tag": block(params('<PARAM id="gain" <!-- x --> value="-2.0"/>')),
    # Other well-formed and malformed spellings.
    "whitespace-before-declaration": block("\v\f\t " + DEFAULT),
    "single-quotes": block(params("<PARAM id='gain' value='-2.5'/>")),
    "references": block(params('x &amp; &#233;<PARAM id="gain" value="-3.0" note="&lt;&#x20AC;&QUOT;&custom;"/>')),
    "reference-bare-ampersand": block(params('<PARAM id="gain" value="-3.0" note="a & b"/>')),
    "reference-out-of-range": block(params('<PARAM id="gain" value="-3.0" note="&#x110000;"/>')),
    "entity-spelling-markup": block(params("&<a><a>;" + gain("-2.0"))),
    "unquoted-value": block(params('<PARAM id="gain" value=-2.0/>')),
    "pi-before-root": block(DECL + "<?x?><HarkmereParameters>" + gain("-2.0") + "</HarkmereParameters>"),
    "text-after-root": block(params(gain("-2.0")) + "<?x?>&"),
    "end-tag-cut-short": block(DECL + "<HarkmereParameters>" + gain("-2.0") + "</HarkmereParameters"),
    # Large blocks: many attributes, long values, an open end tag behind deep nesting.
    "attributes-at-bound": block(params("<Note" + "".join(f' a{i}="1"' for i in range(1022)) + "/>" + gain("-2.0"))),
    # At the bounds as read, past them once the restore adds the gain child.
    "attributes-at-bound-no-gain": block(params("<Note" + "".join(f' a{i}="1"' for i in range(1024)) + "/>")),
    "elements-at-bound-no-gain": block(params("<a/>" * 255)),
    "attributes-20k": block(params("<Note" + "".join(f' a{i}="1"' for i in range(20000)) + "/>" + gain("-2.0"))),
    "value-256k-plain": block(params(gain("-2.0") + '<Note v="' + "v" * (1 << 18) + '"/>')),
    "value-50k-references": block(params(gain("-2.0") + '<Note v="' + "&lt;" * 50000 + '"/>')),
    "value-100k-non-ascii": block(params(gain("-2.0") + '<Note v="' + "\u00e9" * 100000 + '"/>')),
    "end-tag-open-deep": block(DECL + "<HarkmereParameters>" + "<a>" * 250 + gain("-2.0") + "</" + "x" * 100000),
    "comment-unterminated-deep": block(params("<a>" * 250 + gain("-2.0") + "<!--" * 20000)),
    # Names JUCE may end early, reading the rest of the tag as content.
    "name-c1-control": block(params(gain("-2.0") + '<a\u0080 x="<?x?>"/>')),
    "name-non-ascii-letter": block(params(gain("-2.0") + '<a\u00e9 x="<b>"/>') + "<a>" * 300),
    "value-with-lt": block(params(gain("-2.0") + '<Note v="<b>"/>')),
}


# Component chunks as the VST3 client saves them: the plug-in's block, a zero
# int64, the client's private data (a ValueTree in JUCE's binary form), its
# length as an int64 and "JUCEPrivateData"; with the tail damaged in each of its
# parts. The VST3 fuzzer restores every input as such a chunk too.
IDENT = b"JUCEPrivateData"


def cint(v):
    """A compressed int, shortest form, as JUCE writes one."""
    n = abs(v)
    body = b""
    while n:
        body += bytes([n & 0xFF])
        n >>= 8
    return bytes([len(body) | (0x80 if v < 0 else 0)]) + body


def name(s):
    return s.encode("utf-8") + b"\0"


def var(marker, payload=b""):
    return cint(1 + len(payload)) + bytes([marker]) + payload


VAR_TRUE, VAR_FALSE = var(2), var(3)


def tree(type_name, props=(), children=()):
    return (name(type_name) + cint(len(props)) + b"".join(name(k) + v for k, v in props)
            + cint(len(children)) + b"".join(children))


def chunk(private, length=None, ident=IDENT, plugin=None):
    body = block(params(gain("-5.0"))) if plugin is None else plugin
    n = len(private) if length is None else length
    return body + struct.pack("<q", 0) + private + struct.pack("<Q", n) + ident


def nested_arrays(depth):
    v = cint(0)  # void
    for _ in range(depth):
        payload = bytes([7]) + cint(1) + v
        v = cint(len(payload)) + payload
    return v


def nested_trees(depth):
    t = tree("a")
    for _ in range(depth):
        t = name("a") + cint(0) + cint(1) + t
    return t


BYPASS_ON = tree("JUCEPrivateData", [("Bypass", VAR_TRUE)])
BYPASS_OFF = tree("JUCEPrivateData", [("Bypass", VAR_FALSE)])
CHUNK_SIZE = len(chunk(BYPASS_ON))

SEEDS.update({
    # The size in front of a base64 value, which JUCE allocates before decoding.
    "base64-size-negative": block(params(gain("-2.0") + '<Note base64:v="-1.AAAA"/>')),
    "base64-size-huge": block(params(gain("-2.0") + '<Note base64:v="2000000000.AAAA"/>')),
    "base64-size-fits": block(params(gain("-2.0") + '<Note base64:v="3.AAAA" base64:w=" 2.AA" base64:x="x."/>')),
    # A base64 id before the plain one: the store sees binary data, not "gain".
    "base64-id-before-gain": block(params('<P base64:id="4.AAAAAA" id="gain" value="-5.0"/>')),
})

SEEDS.update({
    "tail-bypass-on": chunk(BYPASS_ON),
    "tail-bypass-off": chunk(BYPASS_OFF),
    "tail-no-private-data": chunk(b""),
    "tail-no-plugin-block": chunk(BYPASS_ON, plugin=b""),
    # The length field.
    "tail-length-2e32-plus-64": chunk(BYPASS_ON, length=(1 << 32) + 64),
    "tail-length-2e32-minus-1000": chunk(BYPASS_ON, length=(1 << 32) - 1000),
    "tail-length-2e40": chunk(BYPASS_ON, length=1 << 40),
    "tail-length-max": chunk(BYPASS_ON, length=(1 << 64) - 1),
    "tail-length-whole-chunk": chunk(BYPASS_ON, length=CHUNK_SIZE - 31),
    "tail-length-past-chunk": chunk(BYPASS_ON, length=CHUNK_SIZE - 30),
    "tail-length-short": chunk(BYPASS_ON, length=len(BYPASS_ON) - 1),
    # The identifier.
    "tail-identifier-flipped": chunk(BYPASS_ON, ident=b"JUCEPrivateDatA"),
    "tail-identifier-only": IDENT,
    "tail-identifier-and-length": struct.pack("<Q", 0) + IDENT,
    # The private data: counts, sizes and nesting beyond what the bytes hold.
    "tail-private-deep-trees": chunk(tree("JUCEPrivateData", [("Bypass", VAR_TRUE)], [nested_trees(20000)])),
    "tail-private-deep-arrays": chunk(tree("JUCEPrivateData", [("Bypass", nested_arrays(20000))])),
    "tail-private-properties-announced": chunk(name("JUCEPrivateData") + cint(0x7FFFFFFF)),
    "tail-private-children-announced": chunk(name("JUCEPrivateData") + cint(0) + cint(0x7FFFFFFF)),
    "tail-private-array-announced": chunk(name("JUCEPrivateData") + cint(1) + name("Bypass")
                                          + cint(6) + bytes([7]) + cint(0x7FFFFFFF)),
    "tail-private-binary-announced": chunk(name("JUCEPrivateData") + cint(1) + name("Bypass")
                                           + cint(0x7FFFFFFF) + bytes([8]) + b"\1\2\3"),
    "tail-private-truncated": chunk(BYPASS_ON[:-1]),
    "tail-private-extra-byte": chunk(BYPASS_ON + b"\0"),
    "tail-private-bypass-twice": chunk(tree("JUCEPrivateData", [("Bypass", VAR_TRUE), ("Bypass", VAR_FALSE)])),
    "tail-private-bypass-int": chunk(tree("JUCEPrivateData", [("Bypass", var(1, struct.pack("<i", 1)))])),
    "tail-private-count-not-shortest": chunk(name("JUCEPrivateData") + b"\x02\x01\x00" + name("Bypass")
                                             + VAR_TRUE + cint(0)),
})


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus"
    check = "--check" in sys.argv[1:]
    stale = []

    if not check:
        out.mkdir(exist_ok=True)

    for name, data in SEEDS.items():
        path = out / name
        if check:
            if not path.is_file() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.write_bytes(data)

    if check:
        extra = sorted(p.name for p in out.iterdir() if p.name not in SEEDS) if out.is_dir() else []
        if stale or extra:
            print("fuzz/corpus differs from fuzz/make_corpus.py:", ", ".join(stale + extra), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
