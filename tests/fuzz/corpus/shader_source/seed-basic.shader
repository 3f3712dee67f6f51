#shader vertex
#version 330 core

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 a_Color;

uniform mat4 u_MVP;

out vec4 v_Color;

void main()
{
    gl_Position = u_MVP * vec4(position, 0.0, 1.0);
    v_Color = a_Color;
}

#shader fragment
#version 330 core

layout(location = 0) out vec4 color;

in vec4 v_Color;

uniform vec4 u_Color;

void main()
{
    color = v_Color * u_Color;
}
