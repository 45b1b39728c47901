#pragma once

#include "registry/RegistryChange.h"
#include "windows/ReportView.h"

// The view of a registry report: one row per added, removed or changed value (or key without
// values), with its root, the path below it, the type and data as recorded and, for a change, the
// data found now, in a colour by the kind of change.
class CRegview : public ReportView {
    Q_OBJECT

public:
    // Where a row keeps the position of its picture in the view's image list.
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit CRegview(ViewFrame& frame, QWidget* parent = nullptr);
    ~CRegview() override;

    // Makes this view the registry kind's report view in the frame.
    static void Register(ViewFrame& frame);

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;

    std::optional<platform::ReportPage<registry::RegChkLine>> m_page;
};
