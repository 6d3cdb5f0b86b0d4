/*
 * Feeds one XML part to Qt's stream reader through a byte filter, so that limits hold before a
 * token can grow and again as elements open. Bytes pass from the source through PartBounds, which
 * measures the runs between angle brackets; the reader then takes tokens and checks nesting,
 * attributes and the element budget. A failure met while reading bytes is kept in the filter until
 * checkEnd or damaged throws it as an XlsError. Callers move with next or nextStart, which keep
 * depth_, or with walks that keep a depth of their own.
 */
#include "xls/XlsxPartReader.h"

#include "xls/PackageError.h"
#include "xls/XlsError.h"
#include "xls/XlsxText.h"
#include "zip/EntryStream.h"

#include <limits>

namespace Xls {

PartBounds::PartBounds(QIODevice* source, const QString& part, qint64 maxTagBytes, qint64 maxTextBytes)
    : source_(source), part_(part), maxTagBytes_(maxTagBytes), maxTextBytes_(maxTextBytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 PartBounds::readData(char* data, qint64 maxSize)
{
    const qint64 got = source_->read(data, maxSize);
    if (got < 0 || got == 0) {
        // A source that failed to unpack may look like one that simply ended, so its stored
        // failure is asked for first.
        if (const auto* stream = dynamic_cast<const Zip::EntryStream*>(source_); stream && stream->failure())
            return fail(packageError(*stream->failure()).message());
        return got < 0 ? -1 : 0;
    }
    // The run carries over from one read to the next, so a tag split between two buffers is still
    // measured whole.
    for (qint64 i = 0; i < got; ++i) {
        const char c = data[i];
        if (c == '<' || c == '>') {
            inTag_ = c == '<';
            run_ = 0;
        } else if (++run_ > (inTag_ ? maxTagBytes_ : maxTextBytes_)) {
            return fail(QStringLiteral("工作簿无法读取：%1 中有超过 %2 字节的%3")
                            .arg(part_)
                            .arg(inTag_ ? maxTagBytes_ : maxTextBytes_)
                            .arg(inTag_ ? QStringLiteral("标记") : QStringLiteral("文本")));
        }
    }
    return got;
}

PartElements::PartElements(ElementBudget* budget, const QString& part) : budget_(budget), part_(part)
{
    limit_ = std::numeric_limits<qint64>::max();
    if (budget_) {
        // The count of an earlier reading of this part is dropped before the others are
        // subtracted: with a limit of 100, and 30 and 20 counted for two other parts, 50 remain
        // and the 51st element throws.
        budget_->byPart.remove(part_);
        limit_ = budget_->limit;
        for (const qint64 counted : std::as_const(budget_->byPart))
            limit_ -= counted;
    }
}

PartElements::~PartElements()
{
    // Runs when reading ends in an exception too, so a part read halfway still counts.
    if (budget_)
        budget_->byPart.insert(part_, elements_);
}

void PartElements::tooMany() const
{
    throw XlsError(QStringLiteral("工作簿太大：超过 %1 个元素（%2）").arg(budget_->limit).arg(part_));
}

XlsxPartReader::XlsxPartReader(QIODevice* source, const QString& part, ElementBudget* elements)
    : bounds_(std::make_unique<PartBounds>(source, part, MaxTagBytes, MaxTextBytes)), part_(part),
      elements_(elements, part)
{
    setDevice(bounds_.get());
}

XlsxPartReader::~XlsxPartReader() = default;

void XlsxPartReader::damaged(const QString& detail) const
{
    // The filter's failure is the cause; the XML error that follows from it would hide it.
    if (!bounds_->failure().isEmpty())
        throw XlsError(bounds_->failure());
    throw XlsError(QStringLiteral("工作簿文件不完整或已损坏：") + part_ +
        (detail.isEmpty() ? QString() : QStringLiteral("：") + detail));
}

void XlsxPartReader::checkEnd()
{
    if (hasError() || !bounds_->failure().isEmpty())
        damaged(errorString());
}

void XlsxPartReader::enter(int& depth)
{
    // A nested walk starts a count of its own, so the depth reached by next is added to it.
    if (++depth + (&depth == &depth_ ? 0 : depth_) > MaxNesting)
        throw XlsError(QStringLiteral("工作簿无法读取：%1 中的元素嵌套超过 %2 层").arg(part_).arg(MaxNesting));
    checkAttributes();
}

void XlsxPartReader::checkAttributes()
{
    elements_.count();
    if (attributes().size() + namespaceDeclarations().size() > MaxAttributes)
        throw XlsError(QStringLiteral("工作簿无法读取：%1 中的元素有超过 %2 个属性").arg(part_).arg(MaxAttributes));
}

QXmlStreamReader::TokenType XlsxPartReader::next()
{
    const TokenType token = readNext();
    if (token == StartElement)
        enter(depth_);
    else if (token == EndElement)
        --depth_;
    else if (token == DTD)
        damaged(QStringLiteral("含有文档类型声明"));
    return token;
}

bool XlsxPartReader::nextStart()
{
    while (!atEnd()) {
        if (next() == StartElement)
            return true;
    }
    checkEnd();
    return false;
}

bool XlsxPartReader::nextChild()
{
    // False also comes back on an error, which checkEnd tells apart from the parent's end.
    if (!readNextStartElement()) {
        checkEnd();
        return false;
    }
    checkAttributes();
    return true;
}

QString XlsxPartReader::richText(qint64 maxCharacters)
{
    QString text;
    int depth = 1, phonetic = 0;
    while (depth > 0 && !atEnd()) {
        const TokenType token = readNext();
        if (token == StartElement) {
            enter(depth);
            if (name() == u"rPh")
                ++phonetic;
            else if (name() == u"t" && phonetic == 0) {
                // This also consumes the end of the <t>, which is why depth is lowered by hand
                // below.
                const QString run = XlsxText::decoded(readElementText());
                if (text.size() <= maxCharacters)
                    text += run;
                --depth;
            }
        } else if (token == EndElement) {
            --depth;
            if (name() == u"rPh")
                --phonetic;
        }
    }
    checkEnd();
    return text;
}

void XlsxPartReader::skipElement()
{
    int depth = 1;
    while (depth > 0 && !atEnd()) {
        const TokenType token = readNext();
        if (token == StartElement)
            enter(depth);
        else if (token == EndElement)
            --depth;
    }
}

}  // namespace Xls
