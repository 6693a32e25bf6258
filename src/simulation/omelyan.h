// The optimized Verlet-like (second order, family OVL) and extended Forest-Ruth-like (fourth
// order, family EFRL) schemes in position and velocity form, all forces at once.
// (I. P. Omelyan, I. M. Mryglod, R. Folk, Comput. Phys. Commun. 146, 188-202, 2002.)
#pragma once

#include "simulation/md_method.h"

namespace CX
{

class OVL : public MD_method
{
public:
    virtual double xi() const { return 0.1931833275037836; }

protected:
    void start_scheme() override { single_level_start(); }
};

class OPVL : public OVL
{
public:
    MD_method* clone() const override { return new OPVL; }
    const char* class_name() const override { return "OPVL"; }

protected:
    void step_scheme() override;
};

class OVVL : public OVL
{
public:
    MD_method* clone() const override { return new OVVL; }
    const char* class_name() const override { return "OVVL"; }

protected:
    void step_scheme() override;
};

class EFRL : public MD_method
{
public:
    virtual double xi() const = 0;
    virtual double lambda() const = 0;
    virtual double chi() const = 0;

protected:
    void start_scheme() override { single_level_start(); }
};

class VEFRL : public EFRL
{
public:
    MD_method* clone() const override { return new VEFRL; }
    const char* class_name() const override { return "VEFRL"; }
    double xi() const override { return 0.164498651557576; }
    double lambda() const override { return -0.02094333910398989; }
    double chi() const override { return 1.235692651138917; }

protected:
    void step_scheme() override;
};

class PEFRL : public EFRL
{
public:
    MD_method* clone() const override { return new PEFRL; }
    const char* class_name() const override { return "PEFRL"; }
    double xi() const override { return 0.1786178958448091; }
    double lambda() const override { return -0.2123418310626054; }
    double chi() const override { return -0.0662645826698185; }

protected:
    void step_scheme() override;
};

} // namespace CX
