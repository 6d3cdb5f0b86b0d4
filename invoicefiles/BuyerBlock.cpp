#include "invoicefiles/BuyerBlock.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr double Unbounded = std::numeric_limits<double>::max();
// A page's text is outside input: an invoice prints far fewer characters, and
// far fewer places of one label.
constexpr qsizetype MaxGlyphs = 5000;
constexpr qsizetype MaxPlaces = 32;

struct Glyph {
    QChar character;
    QRectF box;
    double height() const { return std::max(box.height(), 0.1); }
};

// One glyph a character, blanks dropped where they stood; the Kangxi radical
// forms (⽅, ⼈) and full-width letters a font may map to are made plain.
QList<Glyph> glyphsOf(const QList<PageText>& texts)
{
    QList<Glyph> glyphs;
    for (const PageText& text : texts) {
        const QString plain = text.text.normalized(QString::NormalizationForm_KC);
        if (plain.isEmpty())
            continue;
        const double width = text.box.width() / double(plain.size());
        for (qsizetype i = 0; i < plain.size() && glyphs.size() < MaxGlyphs; ++i) {
            if (!plain[i].isSpace())
                glyphs.append(
                    {plain[i], QRectF(text.box.x() + double(i) * width, text.box.y(), width, text.box.height())});
        }
    }
    return glyphs;
}

// A label found on the page, and whether it is written down a column.
struct Label {
    QList<qsizetype> glyphs;
    bool down = false;
};

class PageLayout {
public:
    explicit PageLayout(QList<Glyph> glyphs) : glyphs_(std::move(glyphs)) { }

    const Glyph& at(qsizetype i) const { return glyphs_[i]; }

    // The glyph next to the right on the same line, if within `gap` heights.
    std::optional<qsizetype> rightOf(qsizetype from, double gap) const
    {
        const Glyph& g = glyphs_[from];
        std::optional<qsizetype> nearest;
        for (qsizetype i = 0; i < glyphs_.size(); ++i) {
            const QRectF& box = glyphs_[i].box;
            const double height = std::max(g.height(), glyphs_[i].height());
            if (i == from || box.left() < g.box.center().x() ||
                std::abs(box.center().y() - g.box.center().y()) > 0.6 * height)
                continue;
            if (box.left() - g.box.right() > gap * height)
                continue;
            if (!nearest || box.left() < glyphs_[*nearest].box.left())
                nearest = i;
        }
        return nearest;
    }

    // The glyph next below in the same column, if within `gap` heights.
    std::optional<qsizetype> below(qsizetype from, double gap) const
    {
        const Glyph& g = glyphs_[from];
        std::optional<qsizetype> nearest;
        for (qsizetype i = 0; i < glyphs_.size(); ++i) {
            const QRectF& box = glyphs_[i].box;
            const double column = 0.6 * std::max(g.height(), glyphs_[i].height());
            if (i == from || box.top() < g.box.center().y() || std::abs(box.center().x() - g.box.center().x()) > column)
                continue;
            if (box.top() - g.box.bottom() > gap * g.height())
                continue;
            if (!nearest || box.top() < glyphs_[*nearest].box.top())
                nearest = i;
        }
        return nearest;
    }

    // The word written from glyph `from` on, across or down.
    std::optional<Label> wordAt(qsizetype from, QStringView word, bool down) const
    {
        if (glyphs_[from].character != word.front())
            return std::nullopt;
        Label label = extended({{from}, down}, word.mid(1));
        return label.glyphs.size() == word.size() ? std::optional(label) : std::nullopt;
    }

    // Every place the word is written, across or down.
    QList<Label> words(QStringView word) const
    {
        QList<Label> found;
        for (qsizetype i = 0; i < glyphs_.size() && found.size() < MaxPlaces; ++i) {
            for (const bool down : {true, false})
                if (std::optional<Label> label = wordAt(i, word, down))
                    found.append(*label);
        }
        return found;
    }

    // The label with the glyphs written after it in the same direction, as
    // far as they spell `more`.
    Label extended(Label label, QStringView more) const
    {
        for (const QChar c : more) {
            const std::optional<qsizetype> next =
                label.down ? below(label.glyphs.last(), 4) : rightOf(label.glyphs.last(), 5);
            if (!next || glyphs_[*next].character != c)
                break;
            label.glyphs.append(*next);
        }
        return label;
    }

    QRectF boxOf(const Label& label) const
    {
        QRectF box;
        for (const qsizetype i : label.glyphs)
            box = box.united(glyphs_[i].box);
        return box;
    }

    // The text after a label on its line: past a colon, up to a wide gap or
    // the block's right edge.
    QString valueAfter(const Label& label, double right) const
    {
        QString value;
        std::optional<qsizetype> next = rightOf(label.glyphs.last(), 3);
        while (next && glyphs_[*next].box.right() <= right && value.size() < 200) {
            const QChar c = glyphs_[*next].character;
            if (!(value.isEmpty() && (c == u':' || c == u'：')))
                value += c;
            next = rightOf(*next, 3);
        }
        return value;
    }

private:
    QList<Glyph> glyphs_;
};

// The buyer's label goes on as a heading (信息), a field's label or a colon,
// or ends: 购买方地址 and the like name no block.
bool isBuyerHeading(const PageLayout& page, const Label& label)
{
    const std::optional<qsizetype> next = page.rightOf(label.glyphs.last(), 3);
    static const QString goesOn = QStringLiteral("信名纳统:：");
    return !next || goesOn.contains(page.at(*next).character);
}

// Where the buyer's block ends to the right: the seller's or the cipher's
// label beside it.
double rightEdge(const PageLayout& page, const QRectF& label, double top, double bottom)
{
    double edge = Unbounded;
    for (const QString& word : {QStringLiteral("销售方"), QStringLiteral("密码区")}) {
        for (const Label& other : page.words(word)) {
            const QRectF box = page.boxOf(other);
            if (box.left() > label.right() && box.bottom() > top && box.top() < bottom)
                edge = std::min(edge, box.left());
        }
    }
    return edge;
}

// Where a block under a heading written across ends: the next heading below it.
double bottomEdge(const PageLayout& page, const QRectF& label, double right)
{
    double edge = label.bottom() + 12 * label.height();
    for (const QString& word : {QStringLiteral("销售方"), QStringLiteral("备注"), QStringLiteral("项目名称"),
             QStringLiteral("货物"), QStringLiteral("合计")}) {
        for (const Label& other : page.words(word)) {
            const QRectF box = page.boxOf(other);
            if (box.top() > label.bottom() && box.left() < right && box.right() > label.left())
                edge = std::min(edge, box.top());
        }
    }
    return edge;
}

QRectF blockOf(const PageLayout& page, const Label& label)
{
    const QRectF box = page.boxOf(page.extended(label, u"信息"));
    if (label.down) {
        const double margin = 1.5 * page.at(label.glyphs.first()).height();
        const double top = box.top() - margin;
        const double bottom = box.bottom() + margin;
        return QRectF(QPointF(box.right(), top), QPointF(rightEdge(page, box, top, bottom), bottom));
    }
    const double right = rightEdge(page, box, box.top(), box.bottom());
    return QRectF(QPointF(box.left(), box.top()), QPointF(right, bottomEdge(page, box, right)));
}

// The value of the topmost label written across inside the block.
QString fieldIn(const PageLayout& page, const QRectF& block, QStringView word)
{
    std::optional<Label> first;
    for (const Label& label : page.words(word)) {
        const QRectF box = page.boxOf(label);
        if (!label.down && block.contains(box.center()) && (!first || box.top() < page.boxOf(*first).top()))
            first = label;
    }
    return first ? page.valueAfter(*first, block.right()) : QString();
}

FileBuyer buyerIn(const PageLayout& page, const QRectF& block)
{
    static const QRegularExpression taxNumber(QStringLiteral("^(?:[0-9A-Z]{15}|[0-9A-Z]{17,18}|[0-9A-Z]{20})$"));
    QString number = fieldIn(page, block, u"纳税人识别号").toUpper();
    if (!taxNumber.match(number).hasMatch())
        number.clear();
    return {fieldIn(page, block, u"名称"), number};
}

}  // namespace

FileBuyer BuyerOnPage(const QList<PageText>& texts)
{
    const PageLayout page(glyphsOf(texts));
    QList<Label> labels = page.words(u"购买方");
    labels.removeIf([&](const Label& label) { return !label.down && !isBuyerHeading(page, label); });
    std::sort(labels.begin(), labels.end(),
        [&](const Label& a, const Label& b) { return page.boxOf(a).top() < page.boxOf(b).top(); });
    for (const Label& label : labels) {
        const FileBuyer buyer = buyerIn(page, blockOf(page, label));
        if (!buyer.name.isEmpty() || !buyer.taxNumber.isEmpty())
            return buyer;
    }
    return {};
}
