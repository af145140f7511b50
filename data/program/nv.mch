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
    <MACHINE NAME="Kestrel Photonics" DEFAULT="0" VERSION="1.0">
        <MODEL NAME="KP-12 Studio">
            <POWER VALUE="12.000000" />
            <MAXSPEED VALUE="30.000000" />
            <TURNTIME VALUE="0.100000" />
            <SPOTSIZE VALUE="0.004000" />
            <DPI VALUE="600" />
            <RESOLUTION VALUE="3">
                <DPI VALUE="150" />
                <DPI VALUE="300" />
                <DPI VALUE="600" />
            </RESOLUTION>
            <SPOTSIZES VALUE="1">
                <SPOTSIZE VALUE="0.004000" />
            </SPOTSIZES>
            <WATTS VALUE="2">
                <WATT VALUE="10.000000" />
                <WATT VALUE="12.000000" />
            </WATTS>
        </MODEL>
        <MODEL NAME="KP-30">
            <POWER VALUE="30.000000" />
            <MAXSPEED VALUE="60.000000" />
            <TURNTIME VALUE="0.080000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="500" />
            <RESOLUTION VALUE="4">
                <DPI VALUE="125" />
                <DPI VALUE="250" />
                <DPI VALUE="500" />
                <DPI VALUE="1000" />
            </RESOLUTION>
            <SPOTSIZES VALUE="2">
                <SPOTSIZE VALUE="0.003000" />
                <SPOTSIZE VALUE="0.005000" />
            </SPOTSIZES>
            <WATTS VALUE="2">
                <WATT VALUE="25.000000" />
                <WATT VALUE="30.000000" />
            </WATTS>
        </MODEL>
    </MACHINE>
    <MACHINE NAME="Kestrel Photonics" DEFAULT="1" VERSION="1.0">
        <MODEL NAME="KP-12 Studio">
            <POWER VALUE="12.000000" />
            <MAXSPEED VALUE="30.000000" />
            <TURNTIME VALUE="0.100000" />
            <SPOTSIZE VALUE="0.004000" />
            <DPI VALUE="600" />
            <RESOLUTION VALUE="3">
                <DPI VALUE="150" />
                <DPI VALUE="300" />
                <DPI VALUE="600" />
            </RESOLUTION>
            <SPOTSIZES VALUE="1">
                <SPOTSIZE VALUE="0.004000" />
            </SPOTSIZES>
            <WATTS VALUE="2">
                <WATT VALUE="10.000000" />
                <WATT VALUE="12.000000" />
            </WATTS>
        </MODEL>
        <MODEL NAME="KP-30">
            <POWER VALUE="30.000000" />
            <MAXSPEED VALUE="60.000000" />
            <TURNTIME VALUE="0.080000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="500" />
            <RESOLUTION VALUE="4">
                <DPI VALUE="125" />
                <DPI VALUE="250" />
                <DPI VALUE="500" />
                <DPI VALUE="1000" />
            </RESOLUTION>
            <SPOTSIZES VALUE="2">
                <SPOTSIZE VALUE="0.003000" />
                <SPOTSIZE VALUE="0.005000" />
            </SPOTSIZES>
            <WATTS VALUE="2">
                <WATT VALUE="25.000000" />
                <WATT VALUE="30.000000" />
            </WATTS>
        </MODEL>
    </MACHINE>
    <MACHINE NAME="Tessaline Industrial" DEFAULT="0" VERSION="1.0">
        <MODEL NAME="TL-75">
            <POWER VALUE="75.000000" />
            <MAXSPEED VALUE="120.000000" />
            <TURNTIME VALUE="0.090000" />
            <SPOTSIZE VALUE="0.006000" />
            <DPI VALUE="400" />
            <RESOLUTION VALUE="5">
                <DPI VALUE="200" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
                <DPI VALUE="600" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.005000" />
                <SPOTSIZE VALUE="0.006000" />
                <SPOTSIZE VALUE="0.010000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="50.000000" />
                <WATT VALUE="60.000000" />
                <WATT VALUE="75.000000" />
            </WATTS>
        </MODEL>
        <MODEL NAME="TL-120">
            <POWER VALUE="120.000000" />
            <MAXSPEED VALUE="140.000000" />
            <TURNTIME VALUE="0.120000" />
            <SPOTSIZE VALUE="0.008000" />
            <DPI VALUE="300" />
            <RESOLUTION VALUE="5">
                <DPI VALUE="150" />
                <DPI VALUE="200" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.006000" />
                <SPOTSIZE VALUE="0.008000" />
                <SPOTSIZE VALUE="0.012000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="80.000000" />
                <WATT VALUE="100.000000" />
                <WATT VALUE="120.000000" />
            </WATTS>
        </MODEL>
    </MACHINE>
    <MACHINE NAME="Tessaline Industrial" DEFAULT="1" VERSION="1.0">
        <MODEL NAME="TL-75">
            <POWER VALUE="75.000000" />
            <MAXSPEED VALUE="120.000000" />
            <TURNTIME VALUE="0.090000" />
            <SPOTSIZE VALUE="0.006000" />
            <DPI VALUE="400" />
            <RESOLUTION VALUE="5">
                <DPI VALUE="200" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
                <DPI VALUE="600" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.005000" />
                <SPOTSIZE VALUE="0.006000" />
                <SPOTSIZE VALUE="0.010000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="50.000000" />
                <WATT VALUE="60.000000" />
                <WATT VALUE="75.000000" />
            </WATTS>
        </MODEL>
        <MODEL NAME="TL-120">
            <POWER VALUE="120.000000" />
            <MAXSPEED VALUE="140.000000" />
            <TURNTIME VALUE="0.120000" />
            <SPOTSIZE VALUE="0.008000" />
            <DPI VALUE="300" />
            <RESOLUTION VALUE="5">
                <DPI VALUE="150" />
                <DPI VALUE="200" />
                <DPI VALUE="300" />
                <DPI VALUE="400" />
                <DPI VALUE="500" />
            </RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.006000" />
                <SPOTSIZE VALUE="0.008000" />
                <SPOTSIZE VALUE="0.012000" />
            </SPOTSIZES>
            <WATTS VALUE="3">
                <WATT VALUE="80.000000" />
                <WATT VALUE="100.000000" />
                <WATT VALUE="120.000000" />
            </WATTS>
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
