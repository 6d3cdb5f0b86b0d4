#include "export/ExportFile.h"
#include "export/ExportWriter.h"

namespace {

QByteArray cellElement(const char* tag, const QString& text, bool number)
{
    QByteArray element = QByteArray("<") + tag;
    if (number)
        element += " align=\"right\"";
    element += '>';
    element += text.toHtmlEscaped().toUtf8();
    element += QByteArray("</") + tag + ">";
    return element;
}

}  // namespace

void WriteHtmlExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    ExportFile file(path);
    file.open();
    file.write("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
               "<title>电子发票报销记录</title>\r\n</head>\r\n<body>\r\n"
               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<tr>");
    for (const QString& title : titles)
        file.write(cellElement("th", title, false));
    file.write("</tr>\r\n");
    QList<ExportCell> row;
    while (next(row)) {
        file.write("<tr>");
        for (const ExportCell& cell : row)
            file.write(cellElement("td", ExportCellText(cell),
                !std::holds_alternative<QString>(cell) && !std::holds_alternative<std::monostate>(cell)));
        file.write("</tr>\r\n");
    }
    file.write("</table>\r\n</body>\r\n</html>\r\n");
    file.commit();
}
