/*
 * Puts together .xlsx packages in memory from XML text it does not check, so a test can feed a
 * reader odd or broken workbooks. A caller wraps its rows with sheetXml(), hands the sheets to
 * workbook(), which adds the relationship parts tying them together, and zips the result with
 * bytes(). Until then the part list is open to additions and changes. The encrypted file stands
 * apart: it is an OLE2 container, not a zip, built straight to bytes through libgsf.
 */
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "zip/ZipWriter.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

// Builds an .xlsx package part by part, for the cases no spreadsheet
// program writes on purpose. The parts are given as their XML text.
struct XlsxBuilder {
    // Path inside the package, without a leading slash, and content; bytes() writes them in this
    // order.
    QList<QPair<QString, QByteArray>> parts;

    static QByteArray sheetXml(const QByteArray& sheetData)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
            sheetData + "</sheetData></worksheet>";
    }

    // A workbook of the named sheets, each with its sheet XML (or, for a name
    // starting with "chart:", a chart sheet), plus shared strings and styles
    // when given.
    static XlsxBuilder workbook(const QList<QPair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings = {},
        const QByteArray& styles = {})
    {
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        XlsxBuilder b;
        b.parts.append({"_rels/.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
        QByteArray list, rels;
        for (int i = 0; i < sheets.size(); ++i) {
            const bool chart = sheets[i].first.startsWith("chart:");
            // Ids start at rId10 to leave rId2 and rId3 for the shared strings and styles. Index 0
            // gets rId10, sheetId 1 and worksheets/sheet1.xml; a chart sheet at index 1 gets rId11
            // and chartsheets/sheet2.xml.
            const QByteArray id = "rId" + QByteArray::number(i + 10);
            const QByteArray part =
                (chart ? "chartsheets/sheet" : "worksheets/sheet") + QByteArray::number(i + 1) + ".xml";
            // The name goes in unescaped, so it must already be valid in an attribute; a chart
            // sheet keeps its "chart:" prefix.
            list += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1) +
                "\" r:id=\"" + id + "\"/>";
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + rel + (chart ? "/chartsheet" : "/worksheet") +
                "\" Target=\"" + part + "\"/>";
            // The target above is relative to xl/, the folder of workbook.xml, so the part is
            // stored with that folder in front.
            b.parts.append({"xl/" + QString::fromUtf8(part), sheets[i].second});
        }
        if (!sharedStrings.isEmpty()) {
            // This target is absolute while the one for styles is relative, so a reader has to
            // resolve both forms.
            rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
            b.parts.append({"xl/sharedStrings.xml", sharedStrings});
        }
        if (!styles.isEmpty()) {
            rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
            b.parts.append({"xl/styles.xml", styles});
        }
        b.parts.append({"xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"" +
                rel + "\"><sheets>" + list + "</sheets></workbook>"});
        b.parts.append({"xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                "</Relationships>"});
        return b;
    }

    // An OLE2 file as Office writes an encrypted package: EncryptionInfo and
    // EncryptedPackage streams (here of filler bytes).
    static QByteArray encryptedPackage()
    {
        gsf_init();
        GsfOutput* sink = gsf_output_memory_new();
        GsfOutfile* ole = gsf_outfile_msole_new(sink);
        for (const char* name : {"EncryptionInfo", "EncryptedPackage"}) {
            GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
            const QByteArray data(4096, '\x5a');
            gsf_output_write(child, data.size(), reinterpret_cast<const guint8*>(data.constData()));
            // Each stream is closed before the container, whose own close completes the file in
            // sink.
            gsf_output_close(child);
            g_object_unref(child);
        }
        gsf_output_close(GSF_OUTPUT(ole));
        // QByteArray copies the bytes, since the memory belongs to sink and goes with it below.
        const QByteArray bytes(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
            qsizetype(gsf_output_size(sink)));
        g_object_unref(ole);
        g_object_unref(sink);
        return bytes;
    }

    // The package's bytes; empty when libzip fails.
    QByteArray bytes() const
    {
        Zip::ZipWriter zip;
        for (const auto& [name, content] : parts)
            zip.file(name, content);
        return zip.bytes();
    }
};
