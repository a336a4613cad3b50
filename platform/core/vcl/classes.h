// The component model: owner and owned components with names, the loading
// and designing states, Loaded after a stored form has been read, and
// destruction that detaches each owned component from its owner first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/objects.h"

namespace lumbra {

enum TComponentStateBit : std::uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
};
using TComponentState = std::uint32_t;

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TComponentState ComponentState() const { return state_; }
  bool Designing() const { return (state_ & csDesigning) != 0; }
  bool Loading() const { return (state_ & csLoading) != 0; }
  bool Destroying() const { return (state_ & csDestroying) != 0; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const { return components_.at(static_cast<std::size_t>(i)); }
  TComponent* FindComponent(const std::string& name) const;

  // Frees every owned component, last created first, each detached first.
  void DestroyComponents();
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  // Puts this component and everything it owns into (or out of) the
  // designing state, as a form designer does.
  void SetDesigning(bool designing);

  // Reading a stored form: BeginLoading marks the owner and every component
  // created meanwhile as loading; EndLoading calls Loaded on each owned
  // component in creation order, then on the owner.
  void BeginLoading();
  void EndLoading();

  // Called once the stored values have all been written.
  virtual void Loaded();
  virtual void Notification(TComponent* component, TOperation op);

 protected:
  void SetStateBit(TComponentStateBit bit, bool on);

 private:
  TComponent* owner_ = nullptr;
  std::string name_;
  TComponentState state_ = 0;
  std::vector<TComponent*> components_;
};

// Runs `store` with the component (and what it then owns) in the loading
// state, then delivers Loaded: the same sequence as reading a stored form.
template <typename T, typename F>
void LoadStored(T& component, F&& store) {
  component.BeginLoading();
  store(component);
  component.EndLoading();
}

}  // namespace lumbra
