// qzNewPanel, the toolkit's container: it passes input, update and drawing to
// its children, clips and scrolls them, and receives their GUI messages.
// Screens subclass it and register handlers for the messages they want
// (QZ_DECLARE_DISPATCH(Subclass, qzNewPanel)); qzNewPanel itself handles none.
#pragma once

#include "engine/core/entity.h"
#include "frontend/widgets/scroll_area.h"

class qzNewPanel : public qzNewScrollArea, public qzEntity {
  QZ_DECLARE_TYPE(qzNewPanel)
  QZ_DECLARE_DISPATCH(qzNewPanel, qzEntity)

 public:
  qzNewPanel();

  void HandleInput(qzWidgetContext& context) override;
  void Update(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;
  // Does nothing here; a subclass may give it a meaning.
  virtual void Extra() {}

  // The widget IDs, not the entity's.
  using qzNewWidget::GetId;

  // Makes this panel the widget's placement parent; the owner (who hears its
  // messages) is set separately.
  void AddChild(qzNewWidget* widget);
  qzNewWidget* GetChild(size_t index) const { return index < children.size() ? children[index] : nullptr; }
  std::vector<qzNewWidget*> GetChildren() const { return children; }
  void SetVisibleAll(uint8_t on);
  void SetEnabledAll(uint8_t on);
  // Gives the focus to the innermost container panel under the point.
  void FocusByClick(qzWidgetContext& context, const qzVector2& point);

  std::vector<qzNewWidget*> children;  // not owned
  qzNewImage border;
  float borderWidth = 2.0f;
  uint8_t focusOnClick = 0;
};
