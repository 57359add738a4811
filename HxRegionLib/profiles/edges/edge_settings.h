/*
 * Keeps the settings of an edge finder in protected fields and declares the property accessors
 * over them as final, so a derived class reads the fields directly but cannot change how a
 * property is read or written. What it cannot decide here it leaves to three pure virtuals, which
 * CHxProfileEdges supplies along with the edges themselves. Code that writes a field without its
 * accessor has to see to notification and staleness itself.
 */
#pragma once

#include "HxRegionLib/frame/features_operator.h"
#include "HxRegionLib/profiles/edges/edge_outputs.h"
#include "common/commands/command_flags.h"
#include "interfaces/HxRegionLib/profile_edges.h"

namespace hx::region {

/// The settings of HxProfileEdges: their checks, their notifications, and what each makes stale.
class CHxEdgeSettings
    : public Implements<HXU::CHxOperator<IHxProfileEdges, CHxFeaturesOperator>, IHxProfileEdgesEx> {
public:
    CHxEdgeSettings() : Implements(CLSID_HxProfileEdges) {}

    // IHxProfileEdges
    HRESULT get_ChannelOfInterest(LONG* channel) final;
    HRESULT put_ChannelOfInterest(LONG channel) final;
    HRESULT get_EdgeFindingMethod(hxProfileEdgeFindingMethod* method) final;
    HRESULT put_EdgeFindingMethod(hxProfileEdgeFindingMethod method) final;
    HRESULT get_Weights(VARIANT* weights) final;
    HRESULT put_Weights(VARIANT weights) final;
    HRESULT get_Pattern(VARIANT* pattern) final;
    HRESULT put_Pattern(VARIANT pattern) final;
    HRESULT get_MatchLength(LONG* length) final;
    HRESULT put_MatchLength(LONG length) final;
    HRESULT get_MatchHotspot(double* percent) final;
    HRESULT put_MatchHotspot(double percent) final;
    HRESULT get_SizeWeighting(double* percent) final;
    HRESULT put_SizeWeighting(double percent) final;
    HRESULT get_WeightingFlags(hxProfileEdgesWeightingFlags* flags) final;
    HRESULT put_WeightingFlags(hxProfileEdgesWeightingFlags flags) final;
    HRESULT get_ThresholdForEdge(double* percent) final;
    HRESULT put_ThresholdForEdge(double percent) final;
    HRESULT get_MinEdgesPerProfile(LONG* count) final;
    HRESULT put_MinEdgesPerProfile(LONG count) final;
    HRESULT get_MaxEdgesPerProfile(LONG* count) final;
    HRESULT put_MaxEdgesPerProfile(LONG count) final;
    HRESULT get_TicMarkOrientation(double* degrees) final;
    HRESULT put_TicMarkOrientation(double degrees) final;
    HRESULT get_TicMarkLength(LONG* length) final;
    HRESULT put_TicMarkLength(LONG length) final;
    HRESULT get_TicMarkLabel(BSTR* label) final;
    HRESULT put_TicMarkLabel(BSTR label) final;
    HRESULT get_OptionFlags(hxProfileEdgesOptionFlags* flags) final;
    HRESULT put_OptionFlags(hxProfileEdgesOptionFlags flags) final;

    // IHxProfileEdgesEx
    HRESULT get_ParentProfileEdges(IHxProfileEdges** edges) final;
    HRESULT get_CommandFlags(hxProfileEdgesExCommandFlags mask,
                             hxProfileEdgesExCommandFlags* flags) final;
    HRESULT put_CommandFlags(hxProfileEdgesExCommandFlags mask,
                             hxProfileEdgesExCommandFlags flags) final;
    HRESULT get_CommandData(VARIANT* data) final;
    HRESULT put_CommandData(VARIANT data) final;
    HRESULT get_BackgroundAvgLength(LONG* length) final;
    HRESULT put_BackgroundAvgLength(LONG length) final;

protected:
    /// The first step of finding edges that a change affects.
    enum class Stale { Profiles, Weighting, Finding };

    // The derived class turns the step into what must be forgotten: the weighting of the records,
    // or just their searches. For Profiles it forgets nothing at once, because the records catch
    // up later.
    virtual void MarkStale(Stale stale) = 0;
    // CHxProfileEdges gives 1 when no profiles are connected, which leaves 0 as the one channel
    // below the count.
    virtual LONG ChannelCount() const = 0;
    // The style of the marks does not affect where edges lie, so it has no Stale value and comes
    // through here instead.
    virtual void RebuildTicMarks(bool labelChanged) = 0;

    // A setting put through this interface passes its accessor, just as one from an outside caller
    // does. Adopt relies on that.
    api::ProfileEdges Self() { return static_cast<IHxProfileEdges*>(this); }

    /// Reads everything first, so that a source that fails changes nothing. BackgroundAvgLength is
    /// not among the settings that are copied.
    static void CopySettings(const api::ProfileEdges& source, const api::ProfileEdges& target);

    // Counts from 0. The derived class sets it back to 0 when the profiles are detached or come to
    // have too few channels.
    LONG channel_ = 0;
    // NoteClosure also writes to this, without an accessor, to set the wrap flag for closed
    // profiles.
    WeightingSettings weighting_;
    DetectionSettings detection_;
    TicMarkStyle ticMarks_;
    // Consulted when profiles or features change, to decide which edges found earlier are dropped.
    hxProfileEdgesOptionFlags options_ = hxpeofDefault;

private:
    /// The object has no commands or flags of its own.
    class CommandStore final : public HXU::CHxCommandFlagsData {};

    template <class T>
    void Change(DISPID id, T& setting, T value, Stale stale);
    template <class T>
    void ChangeTicMarks(DISPID id, T& setting, T value);

    CommandStore commands_;
};

} // namespace hx::region
