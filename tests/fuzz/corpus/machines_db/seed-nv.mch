<?xml version="1.0" encoding="windows-1252" ?>
<!-- Norvalith machines database: user entries DEFAULT="0", factory entries DEFAULT="1" -->
<NORVALITH-MACHINES VERSION="3.1">
    <MACHINE NAME="Arcwright" DEFAULT="0" VERSION="1.0">
        <MODEL NAME="AW-2440">
            <POWER VALUE="40.000000" />
            <MAXSPEED VALUE="80.000000" />
            <TURNTIME VALUE="0.050000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="500" />
            <RESOLUTION VALUE="8">
                <DPI VALUE="100" />
                <DPI VALUE="200" />
                <DPI VALUE="250" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
                <DPI VALUE="600" />
                <DPI VALUE="1000" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.003000" />
                <SPOTSIZE VALUE="0.005000" />
                <SPOTSIZE VALUE="0.008000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="25.000000" />
                <WATT VALUE="30.000000" />
                <WATT VALUE="40.000000" />
            </WATTS>
        </MODEL>
        <MODEL NAME="AW-3660">
            <POWER VALUE="60.000000" />
            <MAXSPEED VALUE="100.000000" />
            <TURNTIME VALUE="0.060000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="500" />
            <RESOLUTION VALUE="8">
                <DPI VALUE="100" />
                <DPI VALUE="200" />
                <DPI VALUE="250" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
                <DPI VALUE="600" />
                <DPI VALUE="1000" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.003000" />
                <SPOTSIZE VALUE="0.005000" />
                <SPOTSIZE VALUE="0.008000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="40.000000" />
                <WATT VALUE="50.000000" />
                <WATT VALUE="60.000000" />
            </WATTS>
        </MODEL>
    </MACHINE>
    <MACHINE NAME="Arcwright" DEFAULT="1" VERSION="1.0">
        <MODEL NAME="AW-2440">
            <POWER VALUE="40.000000" />
            <MAXSPEED VALUE="80.000000" />
            <TURNTIME VALUE="0.050000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="500" />
            <RESOLUTION VALUE="8">
                <DPI VALUE="100" />
                <DPI VALUE="200" />
                <DPI VALUE="250" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
                <DPI VALUE="600" />
                <DPI VALUE="1000" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.003000" />
                <SPOTSIZE VALUE="0.005000" />
                <SPOTSIZE VALUE="0.008000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="25.000000" />
                <WATT VALUE="30.000000" />
                <WATT VALUE="40.000000" />
            </WATTS>
        </MODEL>
        <MODEL NAME="AW-3660">
            <POWER VALUE="60.000000" />
            <MAXSPEED VALUE="100.000000" />
            <TURNTIME VALUE="0.060000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="500" />
            <RESOLUTION VALUE="8">
                <DPI VALUE="100" />
                <DPI VALUE="200" />
                <DPI VALUE="250" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
                <DPI VALUE="600" />
                <DPI VALUE="1000" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.003000" />
                <SPOTSIZE VALUE="0.005000" />
                <SPOTSIZE VALUE="0.008000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="40.000000" />
                <WATT VALUE="50.000000" />
                <WATT VALUE="60.000000" />
            </WATTS>
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
