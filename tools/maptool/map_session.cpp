/*
 * Builds a headless map view. It starts an offscreen Qt GUI application if none exists yet, wires
 * the view to its surfaces, loads files into frame 1, and sizes the surfaces on demand.
 */
#include "map_session.h"

#include <QCoreApplication>

namespace maptool {

namespace {

// Returns null when an application already exists, so a second one is never made. A
// QT_QPA_PLATFORM value that is already set is kept.
std::unique_ptr<QGuiApplication> startQt()
{
    if (QCoreApplication::instance())
        return nullptr;
    // No display is needed to decode and draw pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication keeps references to argc and argv for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "maptool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

// Members are built in declaration order, so the Qt application exists before the view, and the
// surfaces are constructed from the view that is already built.
HeadlessMap::HeadlessMap()
    : m_app(startQt())
    , m_surfaces(m_view)
{
    m_view.setSurfaces(&m_surfaces);
    m_view.setScreensFramed(false);
    m_view.ResetView();
}

drawmap::LoadOutcome HeadlessMap::load(const std::string& file, const LoadOptions& options)
{
    drawmap::LoadOutcome outcome = drawmap::loadMapFile(m_view, m_surfaces, 1, file, options.microDegrees, options.scale);
    // Makes screen 1 show frame 1, whatever the load outcome.
    m_view.screen(1).frame = 1;
    return outcome;
}

void HeadlessMap::resize(int width, int height)
{
    // The surfaces are created before the view takes the new size and initializes its surface.
    m_surfaces.create(width, height);
    m_view.setControlSize(width, height);
    m_view.InitializeSurface();
}

} // namespace maptool
