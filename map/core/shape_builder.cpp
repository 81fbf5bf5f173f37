/*
 * Adds shapes point by point straight into the table's xs/ys columns. m_start marks where the
 * uncommitted shape's points begin; commit() closes the shape by recording its end offset plus one
 * entry in every per-shape column, and discard() truncates back to m_start.
 */
#include "map/core/shape_builder.h"

namespace drawmap {

ShapeBuilder::ShapeBuilder(ShapeTable& table) : m_table(table)
{
    // The leading 0 lets shape i span firstPoint[i] up to firstPoint[i+1].
    if (m_table.firstPoint.empty())
        m_table.firstPoint.push_back(0);
    m_start = m_table.xs.size();
}

void ShapeBuilder::begin()
{
    discard();
}

bool ShapeBuilder::addPoint(int32_t x, int32_t y)
{
    if (m_table.xs.size() >= MaxTablePoints)
        return false;
    m_table.xs.push_back(x);
    m_table.ys.push_back(y);
    return true;
}

std::size_t ShapeBuilder::pointsSoFar() const
{
    return m_table.xs.size() - m_start;
}

std::size_t ShapeBuilder::commit(const ShapeStyle& style)
{
    // The cast fits because addPoint() stops the table at MaxTablePoints points.
    m_table.firstPoint.push_back(static_cast<uint32_t>(m_table.xs.size()));
    m_table.type.push_back(style.type);
    m_table.origin.push_back(style.origin);
    m_table.penStyle.push_back(style.penStyle);
    m_table.brushStyle.push_back(style.brushStyle);
    m_table.centreX.push_back(style.centreX);
    m_table.centreY.push_back(style.centreY);
    m_table.cells.emplace_back();
    m_table.largestZoom.push_back(0);
    m_table.bounds.emplace_back();
    m_start = m_table.xs.size();
    return m_table.shapeCount() - 1;
}

void ShapeBuilder::discard()
{
    m_table.xs.resize(m_start);
    m_table.ys.resize(m_start);
}

} // namespace drawmap
