/*
 * Runs the configuration sheet: six tabbed pages that all edit one set of values owned by the
 * dialog. A page's fields are taken when its tab is left and again on OK, and a page that refuses
 * is kept or brought to the front. RunCommand() wraps this in the whole command: it supplies the
 * services, shows the sheet through a callback and applies the stored result to the main frame.
 * m_pageInFront and m_turningBack must stay in step with the tab widget for this to work.
 */
#include "app/CPrpst.h"

#include "app/CMainFrame.h"
#include "app/CMru.h"
#include "app/CPrpAudio.h"
#include "app/CPrpBakgrndCk.h"
#include "app/CPrpPagesz.h"
#include "app/CPrpemail.h"
#include "app/CPrppgBkp.h"
#include "platform/MountTable.h"
#include "ui/DeviceSoundPlayer.h"
#include "ui/Prompter.h"
#include "windows/CHelpWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The gap between OK and Cancel.
constexpr int kButtonGap = 30;

} // namespace

// The pages are given m_values, the dialog's own copy, so edits do not touch the values passed in.
CPrpst::CPrpst(const database::ConfigurationValues& shown, Services services, QWidget* parent)
    : QDialog(parent), m_values(shown), m_prompter(services.prompter) {
    setWindowTitle(QStringLiteral("Configuration."));
    setObjectName(QStringLiteral("CPrpst"));
    m_tabs = new QTabWidget;
    m_backupPage = new CPrppgBkp(m_values);
    m_audioPage = new CPrpAudio(m_values, services.samples);
    m_backgroundPage = new CPrpBakgrndCk(m_values);
    m_pageSizePage = new CPrpPagesz(m_values);
    m_interfacePage = new CMru(m_values, services.themesAvailable);
    m_emailPage = new CPrpemail(m_values);
    // The order here is the order of the tabs, and m_pages is filled in the same loop, so a tab
    // index is also an index into m_pages.
    const std::pair<ConfigurationPage*, const char*> pages[] = {
        {m_backupPage, "Backup."},
        {m_audioPage, "Audio."},
        {m_backgroundPage, "Background Checking."},
        {m_pageSizePage, "Page Size."},
        {m_interfacePage, "Interface."},
        {m_emailPage, "Email."}};
    for (const auto& [page, caption] : pages) {
        page->setHelpOpener(services.openHelp);
        m_tabs->addTab(page, QString::fromLatin1(caption));
        m_pages.push_back(page);
    }
    // Connected after the tabs are added, because adding the first one already makes QTabWidget
    // emit currentChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPrpst::onPageChanged);

    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addSpacing(kButtonGap);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
}

// Returns null outside the range, including the -1 that QTabWidget reports when it has no current
// tab.
ConfigurationPage* CPrpst::pageAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_pages.size()
               ? m_pages[static_cast<size_t>(index)]
               : nullptr;
}

// By now the tab has already changed, so the page being left is known only from m_pageInFront.
// Going from tab 3 to tab 5 with a bad number on 3, page 3 refuses, the tabs go back to 3 and
// m_pageInFront stays 3.
void CPrpst::onPageChanged(int index) {
    if (m_turningBack)
        return;
    if (ConfigurationPage* left = pageAt(m_pageInFront); left && !left->takeValues(m_prompter)) {
        // setCurrentIndex() calls this slot again before it returns. Without the flag, the refused
        // page would be asked a second time.
        m_turningBack = true;
        m_tabs->setCurrentIndex(m_pageInFront);
        m_turningBack = false;
        return;
    }
    m_pageInFront = index;
}

// Both accept() and reject() end here. Cancel takes nothing from the pages, while OK closes the
// sheet only if every page accepts.
void CPrpst::done(int result) {
    if (result == QDialog::Accepted) {
        // The page in front first, as its fields are the ones just typed; the others hold what
        // they were given or what was taken when they were left.
        std::vector<int> order{m_pageInFront};
        for (int i = 0; i < static_cast<int>(m_pages.size()); ++i)
            if (i != m_pageInFront)
                order.push_back(i);
        // With tab 3 in front the order is 3, 0, 1, 2, 4, 5. The first refusal brings that page
        // forward and returns without calling QDialog::done(), so the sheet stays open.
        for (int index : order) {
            if (!pageAt(index)->takeValues(m_prompter)) {
                m_turningBack = true;
                m_tabs->setCurrentIndex(index);
                m_turningBack = false;
                // Set by hand, since onPageChanged() returns early while m_turningBack is set.
                m_pageInFront = index;
                return;
            }
        }
        m_confirmed = true;
    }
    QDialog::done(result);
}

void CPrpst::RunCommand(CMainFrame& frame) {
    ui::Prompter& prompter = frame.prompter();
    const platform::MountTable mounts = platform::MountTable::Load();
    ui::DeviceSoundPlayer samples; // a sample still playing stops with the sheet
    // The callbacks capture locals by reference, which holds because the run is used only within
    // this function.
    const database::ConfigurationRun run{
        frame.settings(), prompter, mounts,
        [&](const database::ConfigurationValues& shown) {
            CPrpst sheet(shown,
                         {prompter, samples,
                          [&](const std::string& topic) { OpenHelpTopic(&frame, topic, prompter); },
                          frame.state().m_osXpOrLater == 1},
                         &frame);
            // exec() blocks until the sheet closes, and the outcome is read before the sheet is
            // destroyed at the end of the callback.
            sheet.exec();
            return sheet.outcome();
        },
        [&](bool on) { session::WriteBackgroundStart(on, prompter); }};
    const std::optional<database::ConfigurationValues> stored =
        database::RunConfigurationCommand(run);
    // No stored values means nothing to apply, so the frame keeps its current state.
    if (!stored)
        return;
    MainFrameState& state = frame.state();
    state.m_xpStyleProgressBars = stored->themedProgressBars ? 1 : 0;
    state.m_animatedIcon = stored->animatedTrayIcon ? 1 : 0;
    frame.ResizeRecentFileList(database::RecentListLengthOf(*stored));
}
