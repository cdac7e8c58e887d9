#!/usr/bin/env bash
# Remakes tests/books/fixtures/dubrovsky.pdf: the text of dubrovsky.txt set as a
# book page is set, by LibreOffice from Debian, so that the PDF reader meets
# what typesetting does to text:
#   - running heads: the author on left pages, the title on right pages;
#   - the page number at the foot of every page;
#   - justified paragraphs with a first-line indent and automatic Russian
#     hyphenation (words broken at line ends);
#   - the title and the author in the document's information.
# It also makes two copies of the first page alone, encrypted: dubrovsky-locked.pdf
# with an open password (the reader must refuse it, so nothing needs "секрет"),
# and dubrovsky-restricted.pdf with an owner's password only, which forbids
# copying and printing but opens without a password (the reader reads it).
#
# Needs (only on the machine that remakes the fixture, not for building):
#   apt-get install -y --no-install-recommends libreoffice-writer-nogui hyphen-ru qpdf
# Usage: tools/make_pdf_fixture.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FIXTURES=$ROOT/tests/books/fixtures
for tool in soffice qpdf; do
  command -v "$tool" >/dev/null || {
    echo "make_pdf_fixture.sh: $tool is missing (apt-get install libreoffice-writer-nogui hyphen-ru qpdf)" >&2
    exit 1
  }
done
[ -d /usr/share/hyphen ] && ls /usr/share/hyphen/hyph_ru* >/dev/null 2>&1 || {
  echo "make_pdf_fixture.sh: the Russian hyphenation patterns are missing (apt-get install hyphen-ru)" >&2
  exit 1
}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Paragraphs of the text: "ТОМ …" and "ГЛАВА …" lines become centred headings.
body=$(awk '
  function xml(s) { gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); return s }
  { sub(/\r$/, "") }
  /^[[:space:]]*$/ { next }
  /^(ТОМ|ГЛАВА) / { printf "<text:p text:style-name=\"Heading\">%s</text:p>\n", xml($0); next }
  { printf "<text:p text:style-name=\"Body\">%s</text:p>\n", xml($0) }
' "$FIXTURES/dubrovsky.txt")

cat >"$WORK/dubrovsky.fodt" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
  xmlns:dc="http://purl.org/dc/elements/1.1/"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:meta>
  <dc:title>Дубровский</dc:title>
  <meta:initial-creator>Александр Пушкин</meta:initial-creator>
  <dc:creator>Александр Пушкин</dc:creator>
  <dc:language>ru-RU</dc:language>
 </office:meta>
 <office:font-face-decls>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"
    xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:hyphenation-ladder-count="no-limit"/>
   <style:text-properties style:font-name="DejaVu Serif" fo:font-size="10pt"
     fo:language="ru" fo:country="RU" fo:hyphenate="true"
     fo:hyphenation-remain-char-count="2" fo:hyphenation-push-char-count="2"/>
  </style:default-style>
  <style:style style:name="Body" style:family="paragraph">
   <style:paragraph-properties fo:text-align="justify" fo:text-indent="0.6cm"
     fo:margin-top="0cm" fo:margin-bottom="0cm"/>
   <style:text-properties fo:hyphenate="true"/>
  </style:style>
  <style:style style:name="Heading" style:family="paragraph">
   <style:paragraph-properties fo:text-align="center" fo:margin-top="0.4cm" fo:margin-bottom="0.3cm"/>
   <style:text-properties fo:font-weight="bold" fo:hyphenate="false"/>
  </style:style>
  <style:style style:name="Head" style:family="paragraph">
   <style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-size="8pt" fo:font-style="italic" fo:hyphenate="false"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="Book">
   <style:page-layout-properties fo:page-width="12cm" fo:page-height="18cm"
     fo:margin-top="1.2cm" fo:margin-bottom="1.2cm" fo:margin-left="1.6cm" fo:margin-right="1.6cm"
     style:page-usage="mirrored"/>
   <style:header-style><style:header-footer-properties fo:margin-bottom="0.3cm"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:margin-top="0.3cm"/></style:footer-style>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="Book">
   <style:header><text:p text:style-name="Head">Дубровский</text:p></style:header>
   <style:header-left><text:p text:style-name="Head">Александр Пушкин</text:p></style:header-left>
   <style:footer><text:p text:style-name="Head"><text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
$body
  </office:text>
 </office:body>
</office:document>
EOF

# Its own profile, so that a user's LibreOffice settings change nothing.
soffice --headless -env:UserInstallation="file://$WORK/profile" \
  --convert-to pdf --outdir "$WORK" "$WORK/dubrovsky.fodt" >/dev/null
cp "$WORK/dubrovsky.pdf" "$FIXTURES/dubrovsky.pdf"

qpdf --empty --pages "$FIXTURES/dubrovsky.pdf" 1 -- "$WORK/first.pdf"
qpdf --encrypt "секрет" "хозяин" 256 -- "$WORK/first.pdf" "$FIXTURES/dubrovsky-locked.pdf"
qpdf --encrypt "" "хозяин" 256 --extract=n --print=none -- "$WORK/first.pdf" "$FIXTURES/dubrovsky-restricted.pdf"
ls -l "$FIXTURES"/dubrovsky*.pdf
