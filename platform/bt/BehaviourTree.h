#pragma once
// BehaviourTree: the component that runs a tree of tasks on its object, one tick per frame while
// it is enabled. Computer-driven characters (the rival leader, deck carriers) carry one; game
// code talks to it through its variables ("isAllHaveItem") and by switching it off and on.

#include "platform/bt/Task.h"
#include "platform/bt/TreeAsset.h"
#include "platform/bt/Variable.h"
#include "platform/core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class BehaviourTree : public Component {
public:
    /// Resource path of the tree file: "trees/RivalLeader" is assets/trees/RivalLeader.json.
    std::string treePath;
    /// The tree file's JSON itself, used when `treePath` is empty.
    std::string treeText;
    /// Start again from the root the frame after the tree has finished.
    bool restartWhenComplete = false;

    /// Creates or replaces the tree variable `name` (bool, int, float, text, Vector3, object, transform).
    template <class V>
    void SetVariableValue(const std::string& name, V&& value) {
        variables_.Set(name, ToVariable(std::forward<V>(value)));
    }
    /// The tree variable `name`, or nullptr when the tree has none (globals are not looked at).
    const VariableValue* GetVariable(const std::string& name) const { return variables_.Find(name); }
    /// The variable as T: the tree's, then the world's global; a default T when missing.
    template <class T>
    T GetVariableValue(const std::string& name) const {
        T out{};
        if (const VariableValue* v = scope_.Find(name)) ReadVariable(*v, out);
        return out;
    }
    VariableSet& variables() { return variables_; }

    /// Replaces the tree (a running one is ended first); it starts on the next tick. Without a
    /// call the tree comes from `treePath` or `treeText` when the component starts.
    void SetTree(std::shared_ptr<const TreeAsset> asset);
    const std::shared_ptr<const TreeAsset>& asset() const { return asset_; }
    /// Stops every routine the tree's tasks have started.
    void StopAllTaskRoutines() { StopAllRoutines(); }

    /// The root task (from the component's start on), nullptr when no tree could be loaded.
    Task* root() const { return root_.get(); }
    /// Result of the root's last tick (Running while the tree works).
    TaskStatus status() const { return root_ ? root_->status() : TaskStatus::Inactive; }
    /// The first task with this label (its "name" in the file, or its type name), depth first.
    Task* FindTask(const std::string& label) const;
    /// Every task of type T, depth first.
    template <class T>
    std::vector<T*> FindTasks() const {
        std::vector<T*> out;
        Visit([&](Task& t) {
            if (auto* typed = dynamic_cast<T*>(&t)) out.push_back(typed);
        });
        return out;
    }
    /// Ticks the tree once now (the world does it every frame).
    void Tick();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void Build();
    void Awake();
    void Stop();
    void Visit(const std::function<void(Task&)>& f) const;

    VariableSet variables_;
    VariableScope scope_;
    std::shared_ptr<const TreeAsset> asset_;
    std::unique_ptr<Task> root_;
    std::vector<TreeAsset::ObjectBinding> bindings_;
    bool built_ = false;
    bool awake_ = false;
    bool finished_ = false;
};

}  // namespace platform
