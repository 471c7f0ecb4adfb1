// The curve data of a plotting window: unit-aware coordinate vectors, curves (Plot) and groups of
// curves that share one abscissa vector (PlotGroup), which split and merge as points arrive.
#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

bool sameUnits(const QString& units1, const QString& units2);

struct UnitConversion {
    QString sourceUnits;
    QString units;
    double factor = 1.0;
    double offset = 0.0;

    // Makes the conversion from `from` to `to` through the host. When the host cannot convert,
    // the record is left exactly as it was and false is returned, so no number is ever shown
    // under units it was not converted to.
    bool setUnits(const QString& from, const QString& to);
    bool isIdentity() const { return factor == 1.0 && offset == 0.0; }
};

class KeyCoordVector {
public:
    std::deque<double> coords;
    double min = 0.0;
    double max = 0.0;
    UnitConversion conversion;
    bool ascending = true;

    enum AppendFlags { RefuseRepeat = 1, RefuseNaN = 2 };

    bool append(double value, bool atBack, int flags);
    // Shows the stored values in other units; the source units stay. False, and nothing
    // changed, when the host cannot convert.
    bool setDisplayUnits(const QString& newUnits);
    // Re-expresses the stored values in newUnits, which become source and display units. False,
    // and nothing changed, when the host cannot convert stored values.
    bool convertToUnits(const QString& newUnits);
    const QString& displayUnits() const { return conversion.units; }
    bool operator==(const KeyCoordVector& other) const;
    bool operator!=(const KeyCoordVector& other) const { return !(*this == other); }
    std::size_t size() const { return coords.size(); }
    bool empty() const { return coords.empty(); }
    // A finite value is stored, so min and max hold the range of the values.
    bool hasFinite() const { return hasFinite_; }

private:
    void toSourceUnits();
    void toDisplayUnits();
    bool hasFinite_ = false;
};

struct Plot {
    std::shared_ptr<KeyCoordVector> keys;
    KeyCoordVector values;
    QString name;
    QString userTitle;
    int lineStyle = 1;
    float lineThicknessMm = 0.0f;
    QColor color;
    int logicalIndex = -1;
    int position = 0;
    bool visible = true;
    Plot* sourcePlot = nullptr;

    int thicknessPx(int dpi) const;
    void setThicknessPx(int px, int dpi);
    const QString& title() const { return userTitle.isEmpty() ? name : userTitle; }
};

class PlotGroup : public QObject {
    Q_OBJECT
public:
    PlotGroup();
    ~PlotGroup() override;

    std::shared_ptr<KeyCoordVector> keysPtr;
    QSet<Plot*> plots;

    bool addPlot(Plot* plot);
    PlotGroup* appendPoint(double x, const QMap<int, double>& values);
    bool merge(PlotGroup*& other);
    Plot* findPlot(int logicalIndex) const;
    bool removePlot(int logicalIndex);
    const KeyCoordVector* keys() const { return keysPtr.get(); }
    const QString& keysDisplayUnits() const { return keysPtr->displayUnits(); }
    bool setKeysDisplayUnits(const QString& units) { return keysPtr->setDisplayUnits(units); }
    bool setKeysUnits(const QString& units) { return keysPtr->convertToUnits(units); }
    void setPlotLineStyle(int logicalIndex, int style);
    void setPlotLineThickness(int logicalIndex, int px, int dpi);

signals:
    void plotNameChanged(int plot_logical_index, QString new_name);
    void plotUserTitleChanged(int plot_logical_index, QString new_user_title);
    void pointAppendedToPlot(int plot_logical_index);
    void plotRemoved(int plot_logical_index);
};
