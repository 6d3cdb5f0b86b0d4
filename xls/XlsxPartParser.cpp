#include "xls/XlsxPartParser.h"

#include "xls/XlsError.h"

#include <expat.h>

namespace Xls {
namespace {

constexpr char NamespaceSeparator = '\1';

// The element's name without its namespace.
std::string_view localName(const char* name)
{
    const std::string_view whole(name);
    const size_t separator = whole.rfind(NamespaceSeparator);
    return separator == std::string_view::npos ? whole : whole.substr(separator + 1);
}

}  // namespace

XlsxPartParser::XlsxPartParser(QIODevice* source, const QString& part, ElementBudget* elements)
    : expat_(XML_ParserCreateNS(nullptr, NamespaceSeparator)),
      bounds_(source, part, XlsxPartReader::MaxTagBytes, XlsxPartReader::MaxTextBytes), part_(part),
      elements_(elements, part)
{
    if (!expat_)
        throw std::bad_alloc();
    XML_SetUserData(expat_, this);
    XML_SetElementHandler(expat_, &XlsxPartParser::onStart, &XlsxPartParser::onEnd);
    XML_SetCharacterDataHandler(expat_, &XlsxPartParser::onText);
    XML_SetStartNamespaceDeclHandler(expat_, &XlsxPartParser::onNamespace);
    XML_SetStartDoctypeDeclHandler(expat_, &XlsxPartParser::onDoctype);
    XML_SetParamEntityParsing(expat_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XlsxPartParser::~XlsxPartParser()
{
    XML_ParserFree(expat_);
}

void XlsxPartParser::damaged(const QString& detail) const
{
    if (!bounds_.failure().isEmpty())
        throw XlsError(bounds_.failure());
    throw XlsError(QStringLiteral("工作簿文件不完整或已损坏：") + part_ +
        (detail.isEmpty() ? QString() : QStringLiteral("：") + detail));
}

void XlsxPartParser::parse(Handler& handler)
{
    handler_ = &handler;
    constexpr int Chunk = 256 * 1024;
    bool last = false;
    while (!last) {
        void* buffer = XML_GetBuffer(expat_, Chunk);
        if (!buffer)
            throw std::bad_alloc();
        const qint64 got = bounds_.read(static_cast<char*>(buffer), Chunk);
        if (got < 0)
            damaged();
        last = got == 0;
        const XML_Status status = XML_ParseBuffer(expat_, int(got), last);
        if (failure_)
            std::rethrow_exception(failure_);
        if (status != XML_STATUS_OK)
            damaged(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(expat_))));
    }
}

template <typename Step>
void XlsxPartParser::guarded(Step step)
{
    if (failure_)
        return;  // expat may call once more after being stopped
    try {
        step();
    } catch (...) {
        failure_ = std::current_exception();
        XML_StopParser(expat_, XML_FALSE);
    }
}

void XlsxPartParser::onStart(void* parser, const char* name, const char** attributes)
{
    auto* self = static_cast<XlsxPartParser*>(parser);
    self->guarded([&] {
        if (++self->depth_ > XlsxPartReader::MaxNesting)
            throw XlsError(QStringLiteral("工作簿无法读取：%1 中的元素嵌套超过 %2 层")
                               .arg(self->part_)
                               .arg(XlsxPartReader::MaxNesting));
        self->elements_.count();
        int count = std::exchange(self->namespaces_, 0);
        for (const char** a = attributes; *a; a += 2)
            ++count;
        if (count > XlsxPartReader::MaxAttributes)
            throw XlsError(QStringLiteral("工作簿无法读取：%1 中的元素有超过 %2 个属性")
                               .arg(self->part_)
                               .arg(XlsxPartReader::MaxAttributes));
        self->handler_->start(localName(name), attributes);
    });
}

void XlsxPartParser::onEnd(void* parser, const char* name)
{
    auto* self = static_cast<XlsxPartParser*>(parser);
    self->guarded([&] {
        self->handler_->end(localName(name));
        --self->depth_;
    });
}

void XlsxPartParser::onText(void* parser, const char* text, int length)
{
    auto* self = static_cast<XlsxPartParser*>(parser);
    self->guarded([&] { self->handler_->text(std::string_view(text, size_t(length))); });
}

void XlsxPartParser::onNamespace(void* parser, const char*, const char*)
{
    ++static_cast<XlsxPartParser*>(parser)->namespaces_;
}

void XlsxPartParser::onDoctype(void* parser, const char*, const char*, const char*, int)
{
    auto* self = static_cast<XlsxPartParser*>(parser);
    self->guarded([&] { self->damaged(QStringLiteral("含有文档类型声明")); });
}

}  // namespace Xls
