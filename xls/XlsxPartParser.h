#pragma once
#include "xls/XlsxPartReader.h"

#include <QString>

#include <exception>
#include <string_view>

class QIODevice;
struct XML_ParserStruct;

namespace Xls {

// Reads the XML of one of an .xlsx package's bulk parts (a sheet, the shared
// texts) with expat, several times as fast as QXmlStreamReader, within the
// bounds XlsxPartReader keeps: no document type declaration, elements nested
// at most MaxNesting deep, at most MaxAttributes attributes and namespace
// declarations on an element, the tag and text lengths of PartBounds, and the
// package's elements within their budget. Hands each element's start and end
// (its local name) and each piece of text (UTF-8, entities resolved) to a
// handler, which may throw XlsError. Throws XlsError naming the part.
class XlsxPartParser {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // attributes: name and value pairs, ending in a null name; a name in a
        // namespace is written "uri\1local".
        virtual void start(std::string_view name, const char** attributes) = 0;
        virtual void end(std::string_view name) = 0;
        virtual void text(std::string_view piece) = 0;
    };

    // source is read as far as the XML goes and must outlive the parser, as
    // must elements, when given.
    XlsxPartParser(QIODevice* source, const QString& part, ElementBudget* elements = nullptr);
    ~XlsxPartParser();
    XlsxPartParser(const XlsxPartParser&) = delete;
    XlsxPartParser& operator=(const XlsxPartParser&) = delete;

    // Reads the part to its end.
    void parse(Handler& handler);
    // Elements open, the current one included.
    int depth() const { return depth_; }
    [[noreturn]] void damaged(const QString& detail = {}) const;
    const QString& part() const { return part_; }

private:
    static void onStart(void* parser, const char* name, const char** attributes);
    static void onEnd(void* parser, const char* name);
    static void onText(void* parser, const char* text, int length);
    static void onNamespace(void* parser, const char*, const char*);
    static void onDoctype(void* parser, const char*, const char*, const char*, int);
    // Runs a step of the handler; what it throws stops expat and is thrown
    // again once expat has returned (never through expat's frames).
    template <typename Step>
    void guarded(Step step);

    XML_ParserStruct* expat_;
    PartBounds bounds_;
    QString part_;
    PartElements elements_;
    Handler* handler_ = nullptr;
    int depth_ = 0;
    int namespaces_ = 0;  // declared on the element about to start
    std::exception_ptr failure_;
};

}  // namespace Xls
