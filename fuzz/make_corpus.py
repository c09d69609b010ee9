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
