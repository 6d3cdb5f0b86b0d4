#pragma once
#include "xls/PartStream.h"

#include <QXmlStreamReader>

#include <QHash>

namespace Xls {

// The elements all parts of a package may hold together, so that a package of
// many parts cannot make reading slow where no single part is large. A part
// read again counts once.
struct ElementBudget {
    qint64 limit = 0;
    QHash<QString, qint64> byPart;
};

// The bytes of a part passed on while each tag and each text between tags is
// measured, so that no single token a parser builds can grow large: a tag at
// most maxTagBytes long, a text at most maxTextBytes. Past either the stream
// fails, naming the part.
class PartBounds : public PartStream {
public:
    PartBounds(QIODevice* source, const QString& part, qint64 maxTagBytes, qint64 maxTextBytes);

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    QIODevice* source_;
    const QString part_;
    const qint64 maxTagBytes_, maxTextBytes_;
    bool inTag_ = false;
    qint64 run_ = 0;
};

// Counts the elements of one part against what the package's budget leaves
// it; the count is kept for the part when done. Throws XlsError past it.
class PartElements {
public:
    PartElements(ElementBudget* budget, const QString& part);
    ~PartElements();
    PartElements(const PartElements&) = delete;
    PartElements& operator=(const PartElements&) = delete;
    void count()
    {
        if (++elements_ > limit_)
            tooMany();
    }

private:
    [[noreturn]] void tooMany() const;

    ElementBudget* budget_;
    const QString part_;
    qint64 elements_ = 0, limit_ = 0;
};

// Reads the XML of one part of an .xlsx package as it arrives from its
// stream, within bounds that keep a hostile part cheap: no document type
// declaration, elements nested at most MaxNesting deep (the reader keeps every
// open one), at most MaxAttributes attributes on an element (the XML reader
// compares each with every other), a tag at most MaxTagBytes long and a text
// between two tags at most MaxTextBytes, and the package's elements within
// their budget. Throws XlsError naming the part.
class XlsxPartReader : public QXmlStreamReader {
public:
    static constexpr int MaxNesting = 64;
    static constexpr int MaxAttributes = 64;
    static constexpr qint64 MaxTagBytes = 64 << 10;
    static constexpr qint64 MaxTextBytes = 1 << 20;

    // source is read as far as the XML goes and must outlive the reader, as
    // must elements, when given.
    XlsxPartReader(QIODevice* source, const QString& part, ElementBudget* elements = nullptr);
    ~XlsxPartReader();

    // The next token; a start element one level deeper, an end element one level up.
    TokenType next();
    // The next start element, or false at the end of the part.
    bool nextStart();
    // The next start element inside the current one, or false at its end.
    bool nextChild();
    // The texts of the <t> elements up to the end of the current element,
    // phonetic runs (<rPh>) left out: a shared or inline rich text. Gathering
    // stops once the text is longer than maxCharacters: the caller refuses it.
    QString richText(qint64 maxCharacters);
    // Passes over the current element and everything in it.
    void skipElement();
    // The current element (started by nextStart) ended.
    void leave() { --depth_; }
    // Throws when the part could not be read to its end.
    void checkEnd();
    [[noreturn]] void damaged(const QString& detail = {}) const;
    const QString& part() const { return part_; }

private:
    // One level deeper, counted from the part's root or from a nested walk.
    void enter(int& depth);
    void checkAttributes();

    std::unique_ptr<PartBounds> bounds_;
    QString part_;
    int depth_ = 0;
    PartElements elements_;
};

}  // namespace Xls
