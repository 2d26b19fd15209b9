#pragma once
// Keeps child widgets at fixed distances from the edges of their parent as the parent is resized:
// a child anchored left and right stretches with the parent's width, one anchored right only moves
// with the right edge, and likewise for top and bottom. Children keep their designed geometry
// relative to the parent's designed size, which is the parent's baseSize (set in the .ui file).

#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace tarvokin::ui {

class AnchorSet : public QObject {
public:
    explicit AnchorSet(QWidget *parent);

    // Records the child's current geometry as its designed one.
    void add(QWidget *child, Qt::Edges anchors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Anchored {
        QWidget *child;
        Qt::Edges anchors;
        QRect design;
    };
    void place(const Anchored &a) const;

    QWidget *parent_;
    QSize design_;
    std::vector<Anchored> children_;
};

} // namespace tarvokin::ui
