#pragma once

#include "services/ServiceChange.h"
#include "windows/ReportView.h"

// The view of a services report: one row per added, removed or changed service, with every field
// of its record and a colour by the kind of change. A changed service has two rows, the old
// details and the new. A page lists its lines from the last to the first.
class CServview : public ReportView {
    Q_OBJECT

public:
    // Where a row keeps the position of its picture in the view's image list.
    static constexpr int kImageRole = Qt::UserRole + 1;
    static constexpr int kColumnCount = 11;

    explicit CServview(ViewFrame& frame, QWidget* parent = nullptr);
    ~CServview() override;

    // Makes this view the services kind's report view in the frame.
    static void Register(ViewFrame& frame);

    // The picture at a position of the image list of the last fill.
    QIcon image(int index) { return images().at(index); }

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;

    std::optional<platform::ReportPage<services::ServsChkLine>> m_page;
};
