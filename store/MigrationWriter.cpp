#include "store/MigrationWriter.h"

#include "store/internal/RowCopy.h"
#include "store/internal/ServerHistory.h"

namespace {

class FileMigrationWriter final : public MigrationWriter {
public:
    explicit FileMigrationWriter(const QString& path) : rows_(path) { }
    void write(const CopiedRow& row) override { inserted_ += rows_.write(row); }
    qint64 finish(const QString&) override { return inserted_ + rows_.commit(); }

private:
    SqliteFileRows rows_;
    qint64 inserted_ = 0;
};

class ServerMigrationWriter final : public MigrationWriter {
public:
    ServerMigrationWriter(const ProgramContext& context, const QString& fileDigest) : rows_(context, fileDigest) { }
    bool carriedBefore() const override { return rows_.carriedBefore(); }
    void write(const CopiedRow& row) override { rows_.write(row); }
    qint64 finish(const QString& sourceName) override { return rows_.finish(sourceName); }

private:
    ServerHistoryWriter rows_;
};

}  // namespace

std::unique_ptr<MigrationWriter> MigrationWriter::intoFile(const QString& path)
{
    return std::make_unique<FileMigrationWriter>(path);
}

bool MigrationWriter::carriedOntoServer(const ProgramContext& context, const QString& fileDigest)
{
    return ServerHoldsHistory(context, fileDigest);
}

std::unique_ptr<MigrationWriter> MigrationWriter::ontoServer(const ProgramContext& context, const QString& fileDigest)
{
    return std::make_unique<ServerMigrationWriter>(context, fileDigest);
}
