#include "platform/ui/anchor_set.h"

#include <QEvent>

namespace tarvokin::ui {

AnchorSet::AnchorSet(QWidget *parent)
    : QObject(parent), parent_(parent), design_(parent->baseSize().isEmpty() ? parent->size() : parent->baseSize())
{
    parent->installEventFilter(this);
}

void AnchorSet::add(QWidget *child, Qt::Edges anchors)
{
    children_.push_back({child, anchors, child->geometry()});
    place(children_.back());
}

bool AnchorSet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent_ && event->type() == QEvent::Resize)
        for (const auto &a : children_)
            place(a);
    return false;
}

void AnchorSet::place(const Anchored &a) const
{
    const int dw = parent_->width() - design_.width();
    const int dh = parent_->height() - design_.height();
    QRect r = a.design;
    auto span = [](bool low, bool high, int delta, int &pos, int &extent) {
        if (low && high)
            extent += delta;
        else if (high)
            pos += delta;
    };
    int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    span(a.anchors & Qt::LeftEdge, a.anchors & Qt::RightEdge, dw, x, w);
    span(a.anchors & Qt::TopEdge, a.anchors & Qt::BottomEdge, dh, y, h);
    a.child->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
}

} // namespace tarvokin::ui
