dropped
#shader vertex
void main() {}
#shader geometry
kept
#shader fragment
out vec4 c;
#shader vertex fragment
back
