#include "xls/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <QCoreApplication>

#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace Xls::CompoundFile {
namespace {

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Releases a GObject reference when leaving scope.
template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* object) : p(object) { }
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

QString takeMessage(GError* err, const char* fallback)
{
    QString text = err && err->message ? QString::fromUtf8(err->message) : QString::fromUtf8(fallback);
    if (err)
        g_error_free(err);
    return text;
}

// The child stream whose name equals name, letter case ignored (OLE2 names are).
GsfInput* childNamed(GsfInfile* infile, const char* name)
{
    const int count = gsf_infile_num_children(infile);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(infile, i);
        if (childName && g_ascii_strcasecmp(childName, name) == 0)
            return gsf_infile_child_by_index(infile, i);
    }
    return nullptr;
}

}  // namespace

QByteArray wrapWorkbook(const QByteArray& stream, QString* error)
{
    initGsf();
    Ref<GsfOutput> sink(gsf_output_memory_new());
    Ref<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
    if (!ole.p) {
        *error = QStringLiteral("无法创建OLE2复合文件");
        return {};
    }
    {
        Ref<GsfOutput> child(gsf_outfile_new_child(ole.p, "Workbook", FALSE));
        if (!child.p ||
            !gsf_output_write(child.p, stream.size(), reinterpret_cast<const guint8*>(stream.constData())) ||
            !gsf_output_close(child.p)) {
            *error = QStringLiteral("无法写入工作簿数据流");
            return {};
        }
    }
    if (!gsf_output_close(GSF_OUTPUT(ole.p))) {
        *error = QStringLiteral("无法完成OLE2复合文件");
        return {};
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
    // Closing the compound file has closed the sink; its bytes live until it is released.
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(gsf_output_size(sink.p)));
}

struct WorkbookOutput::Objects {
    Ref<GsfOutput> sink;
    Ref<GsfOutfile> ole;
    Ref<GsfOutput> workbook;
    Objects(GsfOutput* out, GsfOutfile* file, GsfOutput* stream) : sink(out), ole(file), workbook(stream) { }
};

WorkbookOutput::WorkbookOutput(std::unique_ptr<Objects> objects) : objects_(std::move(objects)) { }

WorkbookOutput::~WorkbookOutput() = default;

std::unique_ptr<WorkbookOutput> WorkbookOutput::open(int fd, QString* error)
{
    initGsf();
    // libgsf closes the stream it is given; it gets a descriptor of its own.
    const int own = ::dup(fd);
    FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (!file) {
        if (own >= 0)
            ::close(own);
        *error = QStringLiteral("无法创建OLE2复合文件");
        return nullptr;
    }
    Ref<GsfOutput> sink(gsf_output_stdio_new_FILE("Workbook", file, FALSE));
    Ref<GsfOutfile> ole(sink.p ? gsf_outfile_msole_new(sink.p) : nullptr);
    Ref<GsfOutput> workbook(ole.p ? gsf_outfile_new_child(ole.p, "Workbook", FALSE) : nullptr);
    if (!workbook.p) {
        *error = QStringLiteral("无法创建OLE2复合文件");
        return nullptr;
    }
    auto objects = std::make_unique<Objects>(
        std::exchange(sink.p, nullptr), std::exchange(ole.p, nullptr), std::exchange(workbook.p, nullptr));
    return std::unique_ptr<WorkbookOutput>(new WorkbookOutput(std::move(objects)));
}

bool WorkbookOutput::write(const char* data, qint64 size)
{
    return size == 0 || gsf_output_write(objects_->workbook.p, size_t(size), reinterpret_cast<const guint8*>(data));
}

QString WorkbookOutput::close()
{
    const bool closed = gsf_output_close(objects_->workbook.p) && gsf_output_close(GSF_OUTPUT(objects_->ole.p));
    for (GsfOutput* output : {objects_->workbook.p, GSF_OUTPUT(objects_->ole.p), objects_->sink.p}) {
        const GError* err = gsf_output_error(output);
        if (err && err->message)
            return QString::fromUtf8(err->message);
    }
    return closed ? QString() : QStringLiteral("无法完成OLE2复合文件");
}

struct WorkbookStream::Objects {
    Ref<GsfInput> input;
    Ref<GsfInfile> ole;
    Ref<GsfInput> workbook;
    Objects(GsfInput* in, GsfInfile* file, GsfInput* stream) : input(in), ole(file), workbook(stream) { }
};

WorkbookStream::WorkbookStream(std::unique_ptr<Objects> objects) : objects_(std::move(objects)) { }

WorkbookStream::~WorkbookStream() = default;

std::unique_ptr<WorkbookStream> WorkbookStream::open(const QByteArray& file, QString* error)
{
    initGsf();
    Ref<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), file.size(), FALSE));
    GError* err = nullptr;
    Ref<GsfInfile> ole(gsf_infile_msole_new(input.p, &err));
    if (!ole.p) {
        const QString detail = takeMessage(err, "");
        *error = QStringLiteral("不是Excel工作簿（OLE2复合文件）") + (detail.isEmpty() ? QString() : "：" + detail);
        return nullptr;
    }
    if (err)
        g_error_free(err);
    Ref<GsfInput> workbook(childNamed(ole.p, "Workbook"));
    if (!workbook.p) {
        Ref<GsfInput> encrypted(childNamed(ole.p, "EncryptedPackage"));
        if (encrypted.p) {
            *error = QStringLiteral("工作簿已用密码加密，无法读取：请在Excel中取消密码（文件 > 信息 > 保护工作簿 > "
                                    "用密码进行加密，清空密码）并保存后再导入");
            return nullptr;
        }
        Ref<GsfInput> book(childNamed(ole.p, "Book"));
        *error = book.p ? QStringLiteral("不支持Excel 5.0/95工作簿，请另存为Excel 97-2003工作簿(*.xls)")
                        : QStringLiteral("文件中没有工作簿数据流(Workbook)");
        return nullptr;
    }
    auto objects = std::make_unique<Objects>(
        std::exchange(input.p, nullptr), std::exchange(ole.p, nullptr), std::exchange(workbook.p, nullptr));
    return std::unique_ptr<WorkbookStream>(new WorkbookStream(std::move(objects)));
}

qint64 WorkbookStream::size() const
{
    return qint64(gsf_input_size(objects_->workbook.p));
}

bool WorkbookStream::read(qint64 position, qint64 count, char* data)
{
    if (position < 0 || count < 0 || position + count > size())
        return false;
    GsfInput* stream = objects_->workbook.p;
    return count == 0 ||
        (gsf_input_seek(stream, gsf_off_t(position), G_SEEK_SET) == FALSE &&
            gsf_input_read(stream, size_t(count), reinterpret_cast<guint8*>(data)) != nullptr);
}

QByteArray unwrapWorkbook(const QByteArray& file, QString* error)
{
    const std::unique_ptr<WorkbookStream> workbook = WorkbookStream::open(file, error);
    if (!workbook)
        return {};
    QByteArray stream(qsizetype(workbook->size()), Qt::Uninitialized);
    if (!workbook->read(0, stream.size(), stream.data())) {
        *error = QStringLiteral("工作簿文件不完整或已损坏");
        return {};
    }
    return stream;
}

}  // namespace Xls::CompoundFile
