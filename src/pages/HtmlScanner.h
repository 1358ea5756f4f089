#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

namespace pelvaro::pages {

struct HtmlAttribute
{
    QByteArray name;      // lower case
    QByteArrayView value; // raw bytes, character references not yet resolved
};

struct HtmlTag
{
    QByteArray name; // lower case
    bool end = false;
    QList<HtmlAttribute> attributes;
    // Of <title>, <textarea>, <script> and <style>: the raw bytes up to their end tag, which
    // are text, never tags.
    QByteArrayView text;

    // The first attribute of that (lower-case) name, as HTML takes it; `found` tells an
    // empty value from a missing one.
    QByteArrayView attribute(QByteArrayView name, bool* found = nullptr) const;
};

// Walks the tags of an HTML page in its raw bytes, as a browser's tokenizer splits them:
// quoted and unquoted attribute values, comments and doctypes skipped, script and style
// bodies taken as text. Works on any encoding that keeps ASCII as ASCII. Every byte is
// looked at a bounded number of times, so a page of many megabytes or one long broken tag
// costs time in proportion to its size.
class HtmlScanner
{
public:
    // `visit` returns false to stop early.
    static void scan(QByteArrayView html, const std::function<bool(const HtmlTag&)>& visit);
};

} // namespace pelvaro::pages
