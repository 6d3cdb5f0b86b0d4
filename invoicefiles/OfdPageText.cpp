/*
 * Turns the text of OFD content parts into single characters with the box each is drawn in. A
 * TextObject's box and size are remembered until its TextCodes arrive, and each TextCode is then
 * laid out from its start point by its advances. The parts add to one list, so the character limit
 * covers them all together.
 */
#include "invoicefiles/OfdPageText.h"

#include "invoicefiles/OfdPackage.h"

#include <QXmlStreamReader>

namespace {

// At most this many characters of a page are placed.
constexpr int MaxCharacters = 20000;

// An item that is no number becomes 0 and keeps its place, so the count still matches what was
// written.
QList<double> numbers(QStringView written)
{
    QList<double> values;
    for (const QStringView item : written.split(u' ', Qt::SkipEmptyParts))
        values.append(item.toDouble());
    return values;
}

// DeltaX and DeltaY: the advance after each character; "g n d" is n advances of d.
QList<double> advances(QStringView written, qsizetype count)
{
    QList<double> values;
    const QList<QStringView> items = written.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < items.size() && values.size() < count; ++i) {
        // "g 3 2.5 4" gives 2.5, 2.5, 2.5, 4.
        if (items[i] == u"g" && i + 2 < items.size()) {
            // A negative or unreadable repeat count becomes 0, and a huge one stops at the room
            // left, before the list is allocated.
            const int repeat = std::clamp(items[i + 1].toInt(), 0, int(count - values.size()));
            values.append(QList<double>(repeat, items[i + 2].toDouble()));
            i += 2;
        } else {
            values.append(items[i].toDouble());
        }
    }
    return values;
}

struct TextObject {
    QRectF boundary;
    double size = 0;
};

// A character's own width: a full square for Chinese, half for Latin letters
// and digits; the advances (DeltaX) may space characters wider.
double widthOf(QChar character, double size)
{
    // At size 4, "7" is 2 wide and "税" is 4.
    return character.unicode() < 0x2000 ? size / 2 : size;
}

void placeCode(QList<PageText>& texts, const TextObject& object, QXmlStreamReader& reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    double x = object.boundary.x() + attributes.value(QLatin1String("X")).toDouble();
    double baseline = object.boundary.y() + attributes.value(QLatin1String("Y")).toDouble();
    const QList<double> deltaX = advances(attributes.value(QLatin1String("DeltaX")), MaxCharacters);
    const QList<double> deltaY = advances(attributes.value(QLatin1String("DeltaY")), MaxCharacters);
    // Written down a column when only DeltaY is given.
    const bool down = deltaX.isEmpty() && !deltaY.isEmpty();
    // Comes after the attributes, since reading the text moves the reader to the end tag.
    const QString text = ReadOfdText(reader);
    for (qsizetype i = 0; i < text.size() && texts.size() < MaxCharacters; ++i) {
        const double width = widthOf(text[i], object.size);
        // Y gives the baseline, and the box stands on it: baseline 10 and size 4 span 6 to 10.
        texts.append({text.mid(i, 1), QRectF(x, baseline - object.size, width, object.size)});
        // Once the advances run out, a row goes on by the character's own width and a column stays
        // at its x.
        x += i < deltaX.size() ? deltaX[i] : (down ? 0 : width);
        baseline += i < deltaY.size() ? deltaY[i] : 0;
    }
}

}  // namespace

QList<PageText> OfdPageText(OfdPackage& package, const QStringList& contentParts)
{
    QList<PageText> texts;
    for (const QString& part : contentParts) {
        const QByteArray xml = package.part(part);
        if (xml.isEmpty())
            continue;
        TextObject object;
        ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
            if (reader.name() == u"TextObject") {
                const QList<double> box = numbers(reader.attributes().value(QLatin1String("Boundary")));
                // Without exactly four numbers the box is empty at 0,0, so X and Y count from the
                // page's corner.
                object.boundary = box.size() == 4 ? QRectF(box[0], box[1], box[2], box[3]) : QRectF();
                object.size = reader.attributes().value(QLatin1String("Size")).toDouble();
            } else if (reader.name() == u"TextCode") {
                placeCode(texts, object, reader);
            }
        });
    }
    return texts;
}
