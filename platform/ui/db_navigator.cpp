#include "platform/ui/db_navigator.h"

#include "platform/ui/data_source.h"
#include "platform/ui/error_display.h"
#include "platform/ui/prompter.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tarvokin::ui {

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct ButtonLayout {
        const char *name, *text;
    } const buttons[ButtonCount] = {
        {"First", "|\u25C0"}, {"Prior", "\u25C0"},  {"Next", "\u25B6"},   {"Last", "\u25B6|"},
        {"Insert", "+"},      {"Append", "+|"},     {"Delete", "\u2212"}, {"Edit", "\u25B2"},
        {"Post", "\u2713"},   {"Cancel", "\u2715"}, {"Refresh", "\u21BB"},
    };
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(buttons[i].name);
        button->setToolTip(buttons[i].name);
        button->setText(QString::fromUtf8(buttons[i].text));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        const auto which = static_cast<Button>(i);
        connect(button, &QToolButton::clicked, this, guarded([this, which](bool) { press(which); }));
        buttons_[i] = button;
        layout->addWidget(button);
    }
    updateButtons();
}

void DbNavigator::setDataSource(DataSource *source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::queryChanged, this, &DbNavigator::updateButtons);
        connect(source_, &DataSource::queryEvent, this, &DbNavigator::updateButtons);
        connect(source_, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            updateButtons();
        });
    }
    updateButtons();
}

DataSource *DbNavigator::dataSource() const
{
    return source_;
}

void DbNavigator::setVisibleButtons(std::initializer_list<Button> visible)
{
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setVisible(false);
    for (Button b : visible)
        buttons_[b]->setVisible(true);
}

void DbNavigator::press(Button which)
{
    db::Query *query = source_ ? source_->query() : nullptr;
    if (!query || !query->isOpen())
        return;
    switch (which) {
    case First: query->first(); break;
    case Prior: query->prior(); break;
    case Next: query->next(); break;
    case Last: query->last(); break;
    case Insert: query->insert(); break;
    case Append: query->append(); break;
    case Delete:
        if (query->recordCount() > 0 && Prompter::confirm(QStringLiteral("Delete record?")) == Prompter::Answer::Yes)
            query->remove();
        break;
    case Edit: query->edit(); break;
    case Post: query->post(); break;
    case Cancel: query->cancel(); break;
    case Refresh: query->refresh(); break;
    case ButtonCount: break;
    }
}

void DbNavigator::updateButtons()
{
    db::Query *query = source_ ? source_->query() : nullptr;
    const bool open = query && query->isOpen();
    const bool editing = open && query->isEditing();
    const bool browsing = open && !editing;
    const bool hasRows = open && query->recordCount() > 0;
    const bool enabled[ButtonCount] = {
        browsing && hasRows && !query->bof(), browsing && hasRows && !query->bof(),
        browsing && hasRows && !query->eof(), browsing && hasRows && !query->eof(),
        open,                                 open,
        hasRows,                              browsing && hasRows,
        editing,                              editing,
        browsing,
    };
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setEnabled(enabled[i]);
}

} // namespace tarvokin::ui
